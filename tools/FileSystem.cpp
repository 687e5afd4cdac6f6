/*
 * Wraps Win32 file-system calls so they work on paths of any length: most helpers pass a path
 * through ToLongPath or GetFullLongPath before calling the platform, and they report failure as
 * false, 0, an empty string or a Win32 error code. Creating directories walks a full long path one
 * separator at a time. Deleting a tree lists directories depth-first onto a stack and removes them
 * in reverse order. ChooseName, ChoosePath and CopyFileInto use FixNameErrors and PathExists to
 * find a name not yet taken, and they turn failures into exceptions from FileToolsErrors.h with
 * the directory and name parts attached.
 */
#include "tools/FileSystem.h"

#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/StringTools.h"

#include <boost/lexical_cast.hpp>
#include <cwchar>
#include <shellapi.h>
#include <vector>

namespace Tools {
namespace FileTools {

namespace {

const DWORD InvalidAttributes = INVALID_FILE_ATTRIBUTES;

DWORD Attributes(const std::wstring& path)
{
    // Returns INVALID_FILE_ATTRIBUTES when the path is missing or cannot be queried; both
    // existence tests depend on that value.
    return GetFileAttributesW(ToLongPath(path).c_str());
}

boost::system::error_code SystemError(DWORD code)
{
    // Wraps a Win32 error code so that OSErrorCodeInfo can carry it in the system category.
    return boost::system::error_code(static_cast<int>(code), boost::system::system_category());
}

bool IsDotEntry(const wchar_t* name)
{
    const std::wstring entry(name);
    // ClearDirectory skips entries named CurrentDirectoryName or ParentDirectoryName, so the walk
    // neither deletes them nor descends into them.
    return entry == CurrentDirectoryName || entry == ParentDirectoryName;
}

// Where CreateDirectories starts making directories: after the drive's root, or after
// the server and share of a UNC path.
std::wstring::size_type FirstCreatablePosition(const std::wstring& fullPath)
{
    const std::wstring::size_type uncLength = std::wcslen(LongUncPrefix);
    // For a path that is not UNC, this is the long prefix plus the three characters of a drive
    // root such as C:\, so the first directory made is the one just below the root.
    if (!StringTools::StartsWithNoCase(fullPath, LongUncPrefix))
        return std::wcslen(LongPathPrefix) + 3;
    // The server and share of a UNC path are never created. A path with no separator after the
    // server or the share returns the full length, so CreateDirectories finds no separator to stop
    // at.
    const std::wstring::size_type server = fullPath.find(L'\\', uncLength);
    if (server == std::wstring::npos)
        return fullPath.size();
    const std::wstring::size_type share = fullPath.find(L'\\', server + 1);
    return share == std::wstring::npos ? fullPath.size() : share + 1;
}

// Lists one directory: deletes its files, removes directory links, collects the real
// subdirectories.
bool ClearDirectory(const std::wstring& directory, std::vector<std::wstring>& subdirectories)
{
    WIN32_FIND_DATAW entry;
    const HTL::FindHandleHolder find =
        HTL::FindHandleHold::Hold(FindFirstFileW((directory + L"\\*.*").c_str(), &entry));
    // A directory that cannot be listed fails the whole deletion.
    if (HTL::FindHandleHold::Get(find) == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (IsDotEntry(entry.cFileName))
            continue;
        const std::wstring child = directory + L"\\" + entry.cFileName;
        // A file that DeleteFileW refuses ends the listing with false, and the files deleted
        // before it stay deleted.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!DeleteFileW(child.c_str()))
                return false;
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A directory that is a reparse point is removed as a link with RemoveDirectoryW, so
            // the tree behind it is never listed or emptied.
            if (!RemoveDirectoryW(child.c_str()))
                return false;
        } else {
            // Real subdirectories go straight onto the caller's pending stack, and
            // DeleteDirectoryTree lists them later.
            subdirectories.push_back(child);
        }
    } while (FindNextFileW(HTL::FindHandleHold::Get(find), &entry));
    // FindNextFileW stops either at the end of the listing or on an error; only
    // ERROR_NO_MORE_FILES counts as a complete listing.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

std::wstring JoinName(const std::wstring& directory, const std::wstring& name)
{
    // An empty directory gives the bare name, which the existence test resolves against the
    // current directory.
    return directory.empty() ? name : directory + L"\\" + name;
}

std::wstring WithoutFinalBackslash(const std::wstring& directory)
{
    // Removes at most one trailing backslash, so joining a name never produces a doubled separator
    // after a directory that was written with one.
    if (!directory.empty() && directory[directory.size() - 1] == L'\\')
        return directory.substr(0, directory.size() - 1);
    return directory;
}

// Empty when every numbered variant up to the limit exists or cannot be built.
std::wstring FindFreeVariant(const std::wstring& directory, const std::wstring& root, wchar_t corrective,
                             const std::wstring& extension)
{
    // The first try has no suffix and sits outside the try block, so a TooLongFileNameDecor thrown
    // here reaches ChooseName instead of quietly ending the search.
    std::wstring name = FixNameErrors(root, corrective, extension);
    if (!PathExists(JoinName(directory, name)))
        return name;
    // Numbers run from 2 upward and each is tried once; the bound stops i just below the largest
    // int, so the counter never overflows.
    for (int i = 2; i != 2147483647; ++i) {
        const std::wstring suffix = L"(" + boost::lexical_cast<std::wstring>(i) + L")";
        try {
            // Example: for root report with extension txt and the plain name taken, the next
            // candidates come from the suffixes (2), (3) and so on until one is free.
            name = FixNameErrors(root, corrective, extension, suffix);
        } catch (const TooLongFileNameDecor&) {
            return std::wstring();
        }
        if (!PathExists(JoinName(directory, name)))
            return name;
    }
    return std::wstring();
}

typedef DWORD(WINAPI* PathNameFunction)(LPCWSTR, LPWSTR, DWORD);

// GetLongPathNameW / GetShortPathNameW into 260 characters, grown once to the size asked for.
DWORD QueryPathName(PathNameFunction query, const std::wstring& path, std::wstring& result)
{
    const std::wstring longForm = ToLongPath(path);
    std::vector<wchar_t> buffer(MAX_PATH);
    // Example: for a 300-character result, the first call returns 301, the size needed including
    // the terminator; the buffer grows to 301 and the second call returns 300.
    DWORD length = query(longForm.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = query(longForm.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        // If the result grew again between the two calls, it is not chased a second time.
        if (length >= buffer.size())
            return ERROR_INSUFFICIENT_BUFFER;
    }
    // Zero means the call failed, for instance on a path that does not exist, and the platform
    // error is returned.
    if (length == 0)
        return GetLastError();
    // The answer comes back in long form because the query was given long form; FromLongPath
    // removes the prefix again for the caller.
    result = FromLongPath(std::wstring(buffer.data(), length));
    return 0;
}

HTL::HandleHolder OpenForAttributes(const std::wstring& path)
{
    // Reading attributes needs no data access, and the full sharing mode lets the open succeed
    // while other handles hold the file; backup semantics let directories open as well.
    return OpenFileHolder(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

std::uint64_t Combine(DWORD high, DWORD low)
{
    // Example: high 1 and low 2 give 4294967298, that is 1 times 2 to the 32nd plus 2.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The topmost ancestor of the directory that does not exist yet.
std::wstring TopmostMissing(const std::wstring& directory)
{
    std::wstring topmost = directory;
    for (;;) {
        const std::wstring parent = GetDirectoryName(topmost);
        // Climbs while the parent is missing, and an empty parent ends the climb at the top of the
        // path. Example: with only C:\a present, C:\a\b\c gives C:\a\b.
        if (parent.empty() || DirectoryExists(parent))
            return topmost;
        topmost = parent;
    }
}

bool IsBareDrive(const std::wstring& path)
{
    // Matches a drive letter and colon alone, such as C:, once trailing slashes have been trimmed.
    return path.size() == 2 && path[1] == L':';
}

} // namespace

bool DirectoryExists(const std::wstring& path)
{
    const DWORD attributes = Attributes(path);
    // Needs both a successful query and the directory bit, so a file of the same name gives false.
    return attributes != InvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path)
{
    return Attributes(path) != InvalidAttributes;
}

bool MakeDirectory(const std::wstring& path)
{
    // With no security attributes, the new directory gets the default security.
    if (CreateDirectoryW(ToLongPath(path).c_str(), 0))
        return true;
    const DWORD error = GetLastError();
    // Either code counts as success, so asking for a directory that already exists is not an
    // error.
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool CreateDirectories(const std::wstring& path)
{
    const std::wstring full = GetFullLongPath(path);
    if (full.empty())
        return false;
    // Example: for the long form of C:\a\b, the search starts after C:\, so C:\a is made at the
    // first separator and C:\a\b in the final call.
    std::wstring::size_type slash = full.find(L'\\', FirstCreatablePosition(full));
    while (slash != std::wstring::npos) {
        if (!MakeDirectory(full.substr(0, slash)))
            return false;
        slash = full.find(L'\\', slash + 1);
    }
    // The last component has no separator after it and is made here. If the input ends in a
    // backslash, this call repeats one already made, and MakeDirectory treats it as existing.
    return MakeDirectory(full);
}

bool DeleteDirectoryTree(const std::wstring& path)
{
    const std::wstring full = GetFullLongPath(path);
    if (full.empty())
        return false;
    // Parents are listed before their children, so removing in reverse order empties
    // every directory before it is removed.
    std::vector<std::wstring> pending(1, WithoutFinalBackslash(full));
    std::vector<std::wstring> listed;
    while (!pending.empty()) {
        // Popping from the back makes the walk depth-first, yet every parent still comes before
        // its children in listed.
        const std::wstring directory = pending.back();
        pending.pop_back();
        listed.push_back(directory);
        // On failure, the directories already emptied of files stay in place.
        if (!ClearDirectory(directory, pending))
            return false;
    }
    for (std::vector<std::wstring>::reverse_iterator it = listed.rbegin(); it != listed.rend(); ++it) {
        // Example: for the tree a\b\c, listed holds a, a\b, a\b\c, and removal starts with a\b\c.
        if (!RemoveDirectoryW(it->c_str()))
            return false;
    }
    return true;
}

DWORD MoveFileCreatingDirectories(const std::wstring& source, const std::wstring& destination, DWORD flags)
{
    const std::wstring directory = GetDirectoryName(destination);
    std::wstring created;
    if (!directory.empty() && !DirectoryExists(directory)) {
        // Found before CreateDirectories runs, because afterwards every level exists and the
        // topmost new one could no longer be told apart.
        const std::wstring topmost = TopmostMissing(directory);
        if (!CreateDirectories(directory))
            return GetLastError();
        created = topmost;
    }
    if (MoveFileExW(ToLongPath(source).c_str(), ToLongPath(destination).c_str(), flags))
        return 0;
    // Saved before DeleteWithShell, because the shell call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    if (!created.empty())
        DeleteWithShell(created);
    return error;
}

int DeleteWithShell(const std::wstring& path)
{
    std::wstring target = path;
    StringTools::TrimRight(target, L'/');
    StringTools::TrimRight(target, L'\\');
    if (target.empty() || IsBareDrive(target))
        return ERROR_INVALID_PARAMETER;
    // A list of one entry, ended by an empty entry.
    std::vector<wchar_t> list(target.begin(), target.end());
    list.push_back(L'\0');
    list.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.data();
    // Without FOF_ALLOWUNDO the shell deletes outright instead of using the recycle bin, and these
    // flags keep it from showing confirmation, progress or error dialogs.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationW(&operation);
}

std::wstring GetFullLongPath(const std::wstring& path)
{
    // A path already in either long form is returned untouched, so it is not checked or
    // normalized.
    if (StringTools::StartsWithNoCase(path, LongUncPrefix) || StringTools::StartsWith(path, LongPathPrefix))
        return path;
    // With a zero-size buffer, the platform returns the size needed including the terminator.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, 0, 0);
    if (size == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), 0);
    // The second call returns the length without the terminator. A length not below size means the
    // result changed in between, for instance through the current directory, and counts as
    // failure.
    if (length == 0 || length >= size)
        return std::wstring();
    const std::wstring full(buffer.data(), length);
    // Example: \\server\share\x loses its two leading backslashes, and LongUncPrefix is put before
    // server\share\x.
    if (IsUncPath(full))
        return LongUncPrefix + full.substr(2);
    return LongPathPrefix + full;
}

DWORD GetLongPath(const std::wstring& path, std::wstring& longPath)
{
    return QueryPathName(&GetLongPathNameW, path, longPath);
}

DWORD GetShortPath(const std::wstring& path, std::wstring& shortPath)
{
    return QueryPathName(&GetShortPathNameW, path, shortPath);
}

std::wstring GetModuleDirectory(HMODULE module)
{
    std::wstring path;
    if (Detail::ReadModuleFileName(module, path) != 0)
        return std::wstring();
    return GetDirectoryName(path);
}

std::uint64_t GetFileSize64(const std::wstring& path)
{
    const HTL::HandleHolder file = OpenForAttributes(path);
    LARGE_INTEGER size;
    // A failed open leaves INVALID_HANDLE_VALUE in the holder; GetFileSizeEx then fails and the
    // result is 0, the same as for an empty file.
    if (!GetFileSizeEx(HTL::KernelHandleHold::Get(file), &size))
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t GetLastWriteTime(const std::wstring& path)
{
    const HTL::HandleHolder file = OpenForAttributes(path);
    FILETIME written;
    if (!GetFileTime(HTL::KernelHandleHold::Get(file), 0, 0, &written))
        return 0;
    return Combine(written.dwHighDateTime, written.dwLowDateTime);
}

UINT GetDriveTypeOfPath(const std::wstring& path)
{
    std::wstring root = GetRoot(path);
    // GetDriveTypeW with a null root asks about the drive of the current directory.
    if (root.empty())
        return GetDriveTypeW(0);
    // GetDriveTypeW needs the root to end in a backslash, so C: becomes C:\.
    if (!IsSlash(root[root.size() - 1]))
        root += L'\\';
    return GetDriveTypeW(root.c_str());
}

std::wstring DevicePathToDrivePath(const std::wstring& devicePath, const std::wstring& fallback)
{
    std::vector<wchar_t> target(1024);
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const wchar_t drive[] = {letter, L':', L'\0'};
        // Letters that are not mapped make the query fail and are skipped.
        if (!QueryDosDeviceW(drive, target.data(), static_cast<DWORD>(target.size())))
            continue;
        // Only the first target in the returned list is compared.
        const std::wstring device(target.data());
        // The path must have a slash right after the device name, so \Device\HarddiskVolume1 does
        // not match \Device\HarddiskVolume10\x.
        if (device.empty() || devicePath.size() <= device.size() || !IsSlash(devicePath[device.size()]))
            continue;
        if (StringTools::StartsWithNoCase(devicePath, device))
            return drive + devicePath.substr(device.size());
    }
    return fallback;
}

bool HasReparsePointOnPath(const std::wstring& path)
{
    const std::wstring::size_type rootLength = GetRoot(path).size();
    for (std::wstring::size_type i = 0; i < path.size(); ++i) {
        // Only prefixes that end just before a slash past the root are tested. If the root is C:\,
        // then C:\a\b\c checks C:\a and C:\a\b but never the full path. A prefix whose attributes
        // cannot be read is not counted as a reparse point.
        if (!IsSlash(path[i]) || i == 0 || i < rootLength)
            continue;
        const DWORD attributes = Attributes(path.substr(0, i));
        if (attributes != InvalidAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    return false;
}

bool CanOpen(const std::wstring& path, DWORD access)
{
    // Access 0 is answered without touching the file system.
    if (access == 0)
        return true;
    const HTL::HandleHolder file =
        OpenFileHolder(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS);
    return HTL::KernelHandleHold::Get(file) != INVALID_HANDLE_VALUE;
}

HTL::HandleHolder OpenFileHolder(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                 DWORD flags)
{
    return HTL::KernelHandleHold::Hold(
        CreateFileW(ToLongPath(path).c_str(), access, share, 0, disposition, flags, 0));
}

HTL::HandleHolder OpenVolume(const std::wstring& path, DWORD access)
{
    if (path.empty())
        return HTL::KernelHandleHold::Hold(INVALID_HANDLE_VALUE);
    // Only the first character is taken as the drive letter, so any path on a drive, even the
    // letter alone, opens the same volume.
    const std::wstring volume = VolumePrefix + path.substr(0, 1) + L":";
    return HTL::KernelHandleHold::Hold(
        CreateFileW(volume.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0));
}

std::wstring ChooseName(const std::wstring& directory, const std::wstring& root, wchar_t corrective,
                        const std::wstring& extension)
{
    std::wstring name;
    try {
        // FixNameErrors exceptions derive from Error, so they get the directory attached here and
        // are rethrown with their type unchanged.
        name = FindFreeVariant(WithoutFinalBackslash(directory), root, corrective, extension);
    } catch (Error& error) {
        error << ErrorInfo::DestinationDirectoryInfo(directory);
        throw;
    }
    // An empty name means the numbered variants ran out; the exception then carries the name
    // parts, with empty prefix and suffix.
    if (name.empty()) {
        TOOLS_THROW_EXCEPTION(FileNameVariantsHaveRunOut() << ErrorInfo::DestinationDirectoryInfo(directory)
                                                           << ErrorInfo::FileNamePrefixInfo(std::wstring())
                                                           << ErrorInfo::FileNameRootInfo(root)
                                                           << ErrorInfo::FileNameSuffixInfo(std::wstring())
                                                           << ErrorInfo::FileNameExtInfo(extension),
                              "FileTools");
    }
    return name;
}

std::wstring ChoosePath(const std::wstring& directory, const std::wstring& root, wchar_t corrective,
                        const std::wstring& extension)
{
    // ChooseName receives the directory as given and trims it itself, so the joined path and the
    // chosen name use the same directory form.
    return JoinName(WithoutFinalBackslash(directory), ChooseName(directory, root, corrective, extension));
}

std::wstring CopyFileInto(const std::wstring& source, const std::wstring& directory)
{
    // An existing directory is used as it is; only a missing one is created, and the reported code
    // is the one CreateDirectories left behind.
    if (!DirectoryExists(directory) && !CreateDirectories(directory)) {
        const DWORD error = GetLastError();
        TOOLS_THROW_EXCEPTION(FileCopyingError() << ErrorInfo::OSErrorCodeInfo(SystemError(error))
                                                 << ErrorInfo::PathInfo(source)
                                                 << ErrorInfo::DestinationDirectoryInfo(directory)
                                                 << ErrorInfo::DestinationFileNameInfo(GetFileName(source)),
                              "FileTools");
    }
    std::wstring previous;
    for (;;) {
        const std::wstring candidate =
            ChoosePath(directory, GetFileNameWithoutExt(source), L'-', GetExtension(source));
        // Cleared so that a failed copy which sets no error cannot pass on an older code.
        SetLastError(0);
        // TRUE makes CopyFileW refuse an existing target, so a name taken after ChoosePath checked
        // it is never overwritten; the copy reports ERROR_FILE_EXISTS instead.
        if (CopyFileW(ToLongPath(source).c_str(), ToLongPath(candidate).c_str(), TRUE))
            return candidate;
        const DWORD error = GetLastError();
        // A name that the copy finds taken but the existence test finds free would come
        // back for ever; it ends the copy like any other failure.
        if (error == ERROR_FILE_EXISTS && candidate != previous) {
            // The next pass asks ChoosePath again, which now sees the name as taken and moves on
            // to the next variant.
            previous = candidate;
            continue;
        }
        TOOLS_THROW_EXCEPTION(FileCopyingError()
                                  << ErrorInfo::OSErrorCodeInfo(SystemError(error))
                                  << ErrorInfo::PathInfo(source)
                                  << ErrorInfo::DestinationDirectoryInfo(directory)
                                  << ErrorInfo::DestinationFileNameInfo(GetFileName(candidate)),
                              "FileTools");
    }
}

namespace Detail {

DWORD ReadModuleFileName(HMODULE module, std::wstring& path)
{
    // Starts with MAX_PATH + 1 characters, that is 261.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (DWORD n = 1;; ++n) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return GetLastError();
        // A length equal to the buffer size means the path was cut off. The buffer then grows to
        // 521, 781 and so on as n counts up.
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            return 0;
        }
        buffer.resize(MAX_PATH * n + MAX_PATH + 1);
    }
}

} // namespace Detail

} // namespace FileTools
} // namespace Tools
