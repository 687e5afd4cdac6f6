/*
 * Reads the 44-byte header of an audio CD track file and decodes track fields from it.
 * ReadCdaHeader first checks that the path lies on a CD-ROM drive. Detail::ReadCdaHeaderFile then
 * opens the file, reads exactly the header into a per-thread buffer and checks three four-byte
 * marks. Each Get function reads the header again and decodes one little-endian field from it,
 * giving 0 when no header is found. Pointers returned share that buffer, so they stay valid only
 * until the same thread reads another header.
 */
#include "tools/CdaHeader.h"

#include "tools/FilePaths.h"
#include "tools/FileSystem.h"
#include "tools/StringTools.h"

#include <cstdint>
#include <cstring>

namespace Tools {
namespace FileTools {

namespace {

// Being thread_local, concurrent readers on different threads do not overwrite each other's
// header.
thread_local unsigned char headerBuffer[CdaHeaderSize];

bool HasMark(const unsigned char* header, std::size_t offset, const char* mark)
{
    // Only four bytes are compared, so the mark's terminating zero plays no part.
    return std::memcmp(header + offset, mark, 4) == 0;
}

std::uint32_t Read32(const unsigned char* bytes)
{
    // Little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsOnCdDrive(const std::wstring& path)
{
    return GetDriveTypeOfPath(path) == DRIVE_CDROM;
}

} // namespace

const unsigned char* ReadCdaHeader(const std::wstring& path)
{
    return IsOnCdDrive(path) ? Detail::ReadCdaHeaderFile(path) : 0;
}

int GetCdaTrackLength(const std::wstring& path)
{
    const unsigned char* header = ReadCdaHeader(path);
    return header ? Detail::CdaTrackLength(header) : 0;
}

int GetCdaTrackNumber(const std::wstring& path)
{
    const unsigned char* header = ReadCdaHeader(path);
    return header ? Detail::CdaTrackNumber(header) : 0;
}

int GetCdaFirstSector(const std::wstring& path)
{
    const unsigned char* header = ReadCdaHeader(path);
    return header ? Detail::CdaFirstSector(header) : 0;
}

int GetCdaSectorCount(const std::wstring& path)
{
    const unsigned char* header = ReadCdaHeader(path);
    return header ? Detail::CdaSectorCount(header) : 0;
}

bool IsAudioCdFolder(const std::wstring& directory)
{
    WIN32_FIND_DATAW entry;
    const HTL::FindHandleHolder find =
        HTL::FindHandleHold::Hold(FindFirstFileW(CombinePath(directory, L"*.*").c_str(), &entry));
    if (HTL::FindHandleHold::Get(find) == INVALID_HANDLE_VALUE)
        return false;
    // Only the first entry the search returns is examined; the holder keeps the search handle for
    // the call.
    return StringTools::EqualsNoCase(GetExtension(entry.cFileName), L"cda");
}

namespace Detail {

const unsigned char* ReadCdaHeaderFile(const std::wstring& path)
{
    const HTL::HandleHolder holder = OpenFileHolder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    const HANDLE file = HTL::KernelHandleHold::Get(holder);
    LARGE_INTEGER size;
    // A file shorter than the header is rejected before any read.
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) ||
        size.QuadPart < LONGLONG(CdaHeaderSize))
        return 0;
    DWORD read = 0;
    // A short read is rejected as well, so the marks below are never checked against partly filled
    // bytes.
    if (!ReadFile(file, headerBuffer, CdaHeaderSize, &read, 0) || read != CdaHeaderSize)
        return 0;
    // The marks sit at offsets 0, 8 and 12; bytes 4 to 7 between them are not checked.
    if (!HasMark(headerBuffer, 0, "RIFF") || !HasMark(headerBuffer, 8, "CDDA") ||
        !HasMark(headerBuffer, 12, "fmt "))
        return 0;
    return headerBuffer;
}

int CdaTrackLength(const unsigned char* header)
{
    // Byte 42 counts minutes and byte 41 seconds; for example, 3 and 25 give 205.
    return header[42] * 60 + header[41];
}

int CdaTrackNumber(const unsigned char* header)
{
    // Bytes 22 and 23 form a little-endian value read as signed 16 bits, so 0xFFFF comes out as
    // -1.
    return static_cast<std::int16_t>(header[22] | header[23] << 8);
}

int CdaFirstSector(const unsigned char* header)
{
    return static_cast<int>(Read32(header + 28));
}

int CdaSectorCount(const unsigned char* header)
{
    return static_cast<int>(Read32(header + 32));
}

} // namespace Detail

} // namespace FileTools
} // namespace Tools
