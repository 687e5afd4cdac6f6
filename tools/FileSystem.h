#pragma once

#include "tools/FileToolsErrors.h"
#include "tools/htl/Holders.h"

#include <windows.h>
#include <cstdint>
#include <string>

namespace Tools {
namespace FileTools {

// The existence tests and every function below that touches the file system hand the
// platform the ToLongPath form of a path.
bool DirectoryExists(const std::wstring& path);
bool PathExists(const std::wstring& path);

// One directory; an existing one counts as made.
bool MakeDirectory(const std::wstring& path);
// The directory and every missing parent; false at the first one that cannot be made.
bool CreateDirectories(const std::wstring& path);
// The directory with everything in it. Directory links inside are removed, never followed.
bool DeleteDirectoryTree(const std::wstring& path);
// MoveFileExW, creating the destination's directories first; 0 or the error code. On a
// failed move, the directories it created are deleted again.
DWORD MoveFileCreatingDirectories(const std::wstring& source, const std::wstring& destination, DWORD flags);
// Deletes a file or a directory tree through the shell; the shell's result. An empty path
// or a bare drive name is refused with ERROR_INVALID_PARAMETER.
int DeleteWithShell(const std::wstring& path);

// The full path in long form, empty when the platform cannot make it full.
std::wstring GetFullLongPath(const std::wstring& path);
// 0 or the error code; the result goes to the out argument, without the long prefix.
DWORD GetLongPath(const std::wstring& path, std::wstring& longPath);
DWORD GetShortPath(const std::wstring& path, std::wstring& shortPath);
// Directory of the module's file (the executable for a null module), empty on failure.
std::wstring GetModuleDirectory(HMODULE module = 0);

// 0 when the file cannot be opened.
std::uint64_t GetFileSize64(const std::wstring& path);
// The last-write FILETIME as one number; 0 when the file cannot be opened.
std::uint64_t GetLastWriteTime(const std::wstring& path);
UINT GetDriveTypeOfPath(const std::wstring& path);
// \Device\HarddiskVolume1\x becomes C:\x for the drive whose device begins the path;
// the fallback when no drive matches.
std::wstring DevicePathToDrivePath(const std::wstring& devicePath, const std::wstring& fallback);
// Some leading part of the path, ending before a slash, is a reparse point.
bool HasReparsePointOnPath(const std::wstring& path);
// Access 0 is always granted; otherwise whether the path opens with that access.
bool CanOpen(const std::wstring& path, DWORD access);
// The CreateFileW result held; a failed open holds INVALID_HANDLE_VALUE.
HTL::HandleHolder OpenFileHolder(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                 DWORD flags);
// The volume of the path's drive letter.
HTL::HandleHolder OpenVolume(const std::wstring& path, DWORD access);

// A valid file name from root and extension that does not exist yet in the directory:
// the plain name, else name(2), name(3)... An empty directory is the current one.
// Throws FileNameVariantsHaveRunOut, and the FixNameErrors exceptions, all with the
// directory attached.
std::wstring ChooseName(const std::wstring& directory, const std::wstring& root, wchar_t corrective,
                        const std::wstring& extension);
// The directory, a backslash and ChooseName.
std::wstring ChoosePath(const std::wstring& directory, const std::wstring& root, wchar_t corrective,
                        const std::wstring& extension);
// Copies the file into the directory (made when missing) under a free name; the new path.
// Throws FileCopyingError.
std::wstring CopyFileInto(const std::wstring& source, const std::wstring& directory);

namespace Detail {

// GetModuleFileNameW with a buffer grown until the path fits; 0 or the error code.
DWORD ReadModuleFileName(HMODULE module, std::wstring& path);

} // namespace Detail

} // namespace FileTools
} // namespace Tools
