#pragma once

#include <cstddef>
#include <string>

namespace Tools {
namespace FileTools {

// The header of a track file on an audio CD.
const std::size_t CdaHeaderSize = 44;

// The first 44 bytes of a track file on a CD-ROM drive when they carry the RIFF, CDDA
// and "fmt " marks, else null. The bytes live in one buffer per thread, overwritten by
// the thread's next call.
const unsigned char* ReadCdaHeader(const std::wstring& path);
// Length in seconds, track number, first sector and length in sectors; 0 without a header.
int GetCdaTrackLength(const std::wstring& path);
int GetCdaTrackNumber(const std::wstring& path);
int GetCdaFirstSector(const std::wstring& path);
int GetCdaSectorCount(const std::wstring& path);
// The first entry listed in the directory has the extension "cda".
bool IsAudioCdFolder(const std::wstring& directory);

namespace Detail {

// ReadCdaHeader without the drive check.
const unsigned char* ReadCdaHeaderFile(const std::wstring& path);
// The fields of a header.
int CdaTrackLength(const unsigned char* header);
int CdaTrackNumber(const unsigned char* header);
int CdaFirstSector(const unsigned char* header);
int CdaSectorCount(const unsigned char* header);

} // namespace Detail

} // namespace FileTools
} // namespace Tools
