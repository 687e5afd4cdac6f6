/*
 * Reads and writes whole text files as UTF-16, UTF-8 or ANSI, converting to and from wide strings,
 * and turns a path into a narrow short-path string. Handles are kept in holders that close them
 * when they leave scope. Failing system calls throw FileSystemError carrying the system error code
 * and the path, and failed conversions throw EncodingError. The size limit keeps each file within
 * a single DWORD-sized read or write and a single string.
 */
#include "tools/TextFiles.h"

#include "tools/FileSystem.h"
#include "tools/StringTools.h"

#include <vector>

namespace Tools {
namespace FileTools {

namespace {

// Larger files do not fit in one read or one text.
const ULONGLONG MaxTextFileSize = 0x7FFFFFFF;

[[noreturn]] void ThrowFileSystemError(DWORD code, const std::wstring& path)
{
    // The Win32 code is wrapped in Boost's system category, so the exception reports it with its
    // system meaning.
    TOOLS_THROW_EXCEPTION(FileSystemError() << ErrorInfo::OSErrorCodeInfo(boost::system::error_code(
                                                   static_cast<int>(code), boost::system::system_category()))
                                            << ErrorInfo::PathInfo(path),
                          "FileTools");
}

HTL::HandleHolder OpenOrThrow(const std::wstring& path, DWORD access, DWORD disposition)
{
    // FILE_SHARE_READ lets others read the file while it is open but refuses other writers.
    const HTL::HandleHolder file =
        OpenFileHolder(path, access, FILE_SHARE_READ, disposition, FILE_ATTRIBUTE_NORMAL);
    if (HTL::KernelHandleHold::Get(file) == INVALID_HANDLE_VALUE)
        ThrowFileSystemError(GetLastError(), path);
    return file;
}

std::size_t SizeOrThrow(HANDLE file, const std::wstring& path)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        ThrowFileSystemError(GetLastError(), path);
    // The limit is checked before casting to size_t, so the DWORD casts in ReadOrThrow and
    // WriteFile cannot truncate.
    if (static_cast<ULONGLONG>(size.QuadPart) > MaxTextFileSize)
        ThrowFileSystemError(ERROR_FILE_TOO_LARGE, path);
    return static_cast<std::size_t>(size.QuadPart);
}

// Reads up to size bytes; fewer when the file ends earlier.
std::size_t ReadOrThrow(HANDLE file, char* buffer, std::size_t size, const std::wstring& path)
{
    std::size_t total = 0;
    while (total < size) {
        DWORD read = 0;
        // ReadFile may deliver fewer bytes than asked for, so the loop continues; 0 bytes means
        // the file ended early, for instance because it shrank after its size was taken.
        if (!ReadFile(file, buffer + total, static_cast<DWORD>(size - total), &read, 0))
            ThrowFileSystemError(GetLastError(), path);
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

std::string ToBytes(const std::wstring& text, FileEncoding encoding)
{
    if (encoding == Utf16)
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    std::string bytes;
    const bool converted =
        encoding == Ansi ? StringTools::WideToAnsi(text, bytes) : StringTools::WideToUtf8(text, bytes);
    if (!converted)
        TOOLS_THROW_EXCEPTION(EncodingError(), "FileTools");
    return bytes;
}

} // namespace

void ReadTxtFileToBuffer(const std::wstring& path, std::wstring& text, FileEncoding encoding)
{
    const HTL::HandleHolder holder = OpenOrThrow(path, GENERIC_READ, OPEN_EXISTING);
    const HANDLE file = HTL::KernelHandleHold::Get(holder);
    const std::size_t size = SizeOrThrow(file, path);
    if (encoding == Utf16) {
        // Zero-filled, with room for every byte (an odd last one makes a character of its own)
        // and a terminating NUL after them.
        std::vector<wchar_t> buffer((size + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1);
        ReadOrThrow(file, reinterpret_cast<char*>(buffer.data()), size, path);
        // Assigning from data() stops at the first zero character, so text is cut at an embedded
        // NUL or where unread, zero-filled space begins.
        text.assign(buffer.data());
        return;
    }
    std::vector<char> buffer(size);
    const std::size_t read = ReadOrThrow(file, buffer.data(), size, path);
    // read rather than size is used, so a file that shrank converts only the bytes actually read.
    const std::string bytes(buffer.data(), read);
    std::wstring converted;
    const bool ok = encoding == Ansi ? StringTools::AnsiToWide(bytes, converted)
                                     : StringTools::Utf8ToWide(bytes, converted);
    if (!ok)
        TOOLS_THROW_EXCEPTION(EncodingError(), "FileTools");
    text.swap(converted);
}

void WriteTxtFileFromBuffer(const std::wstring& path, const std::wstring& text, FileEncoding encoding)
{
    // Empty text is rejected before anything touches the file.
    if (text.empty())
        TOOLS_THROW_EXCEPTION(InvalidParameter(), "FileTools");
    // Converted before the file is opened: opening truncates it.
    const std::string bytes = ToBytes(text, encoding);
    if (bytes.size() > MaxTextFileSize)
        ThrowFileSystemError(ERROR_FILE_TOO_LARGE, path);
    const HTL::HandleHolder holder = OpenOrThrow(path, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD written = 0;
    if (!WriteFile(HTL::KernelHandleHold::Get(holder), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, 0))
        ThrowFileSystemError(GetLastError(), path);
    // WriteFile may succeed yet write fewer bytes; that case is reported as a write fault.
    if (written != bytes.size())
        ThrowFileSystemError(ERROR_WRITE_FAULT, path);
}

std::string ConvertUnicodePathToNarrowCString(const std::wstring& path)
{
    std::wstring shortPath;
    // GetShortPath answers 0 on success, otherwise the system error code, which is thrown together
    // with the original path.
    const DWORD error = GetShortPath(path, shortPath);
    if (error != 0)
        ThrowFileSystemError(error, path);
    std::string narrow;
    if (!StringTools::WideToAnsi(shortPath, narrow))
        TOOLS_THROW_EXCEPTION(EncodingError(), "FileTools");
    return narrow;
}

} // namespace FileTools
} // namespace Tools
