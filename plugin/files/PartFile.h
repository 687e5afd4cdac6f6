#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/files/BodyWriter.h"
#include "plugin/files/ContentHash.h"

namespace corvane {

// A body written part by part, across transfers, under a temporary name beside its target; the
// target gets it only once it is complete and its digest is right. Written by one thread at a
// time; its size and total may be read from any thread.
class PartFile
{
public:
    enum class CommitResult
    {
        Done,
        DigestMismatch,
        WriteFailed
    };

    // `algorithm` and `digest` as in DownloadOptions (an empty algorithm checks nothing); both
    // must outlive the file.
    PartFile(const std::wstring& target, const wchar_t* algorithm, const std::vector<unsigned char>& digest);
    // Deletes the temporary file unless it became the target.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Adds bytes at the end; false when the file could not be made or did not take them.
    bool Append(const char* data, std::uint32_t size);
    // Writes what has been gathered; false when the file did not take all of it.
    bool Flush();
    // Empties the file and forgets its version, for a body that starts again from its first byte.
    bool Restart();
    // Moves the complete body to the target. The temporary file is gone afterwards either way.
    CommitResult Commit();
    // Closes and deletes the temporary file.
    void Discard();

    // Bytes of the body taken so far, gathered ones included.
    std::uint64_t Size() const { return size; }
    // The size of the whole body as its server announced it; 0 while unknown.
    std::int64_t Total() const { return total; }
    void SetTotal(std::int64_t bytes) { total = bytes; }
    // The validator (a strong ETag or a Last-Modified date) of the version the body belongs
    // to, as it stood in the answer's head; empty while none is known.
    const std::string& Validator() const { return validator; }
    void SetValidator(const std::string& value) { validator = value; }
    // The temporary file's path, once made: the target's with a suffix of its own, and when
    // that name is taken already, with a random one after it.
    const std::wstring& TemporaryPath() const { return temporary; }
    // Whether the last failure to write was the disk running out of space.
    bool DiskFull() const { return diskFull; }

private:
    // Makes the temporary file: always a new one, so that the file written, renamed and deleted
    // is only ever this object's own.
    bool Open();
    // Records whether `error` is the disk running out of space; answers false.
    bool Fail(DWORD error);

    const std::wstring target;
    std::wstring temporary;
    const std::vector<unsigned char>& digest;
    ContentHash hash;
    BodyWriter file;
    std::string validator;
    std::atomic<std::uint64_t> size;
    std::atomic<std::int64_t> total;
    bool diskFull;
};

} // namespace corvane
