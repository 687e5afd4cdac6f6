/*
 * Reads a file of at most 256 MiB into a string, with a guard that closes its handle on every
 * return.
 */
#include "plugin/files/WholeFile.h"

#include <windows.h>

namespace corvane {

namespace {

struct FileHandle
{
    explicit FileHandle(HANDLE handle) : handle(handle) {}
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    const HANDLE handle;
};

// A post body lives in memory whole; a larger file is refused rather than half read.
const LONGLONG LargestFile = 256LL * 1024 * 1024;

} // namespace

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    // Others may read or write the file while it is open here.
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (file.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.handle, &size) ||
        size.QuadPart > LargestFile)
        return false;
    // The buffer is sized from the file up front, and the reads fill it in place.
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        // A read that returns no bytes before the buffer is full means the file ended early; that
        // is a failure, not a short result.
        if (!ReadFile(file.handle, &bytes[done], static_cast<DWORD>(bytes.size() - done), &read, nullptr) ||
            read == 0)
            return false;
        done += read;
    }
    return true;
}

} // namespace corvane
