/*
 * Stores a download in a temporary file beside the target, whose path is the target's with a fixed
 * suffix. Appends are hashed and gathered into pieces before they are written. Commit writes what
 * remains, closes, checks the digest when one was given, and moves the temporary file over the
 * target. Discard, also run by the destructor, deletes the temporary file only while this object
 * made it. Restart empties the file for a fresh attempt.
 */
#include "plugin/PartFile.h"

PartFile::PartFile(const std::wstring& target, const wchar_t* algorithm,
                   const std::vector<unsigned char>& digest)
    : target(target),
      temporary(target + L".corvane-part"),
      digest(digest),
      hash(algorithm),
      file(INVALID_HANDLE_VALUE),
      size(0),
      total(0),
      made(false),
      diskFull(false)
{
}

PartFile::~PartFile()
{
    Discard();
}

bool PartFile::Append(const char* data, std::uint32_t count)
{
    if (!IsOpen() && !Open())
        return false;
    // The gathered bytes are written before they would pass PieceSize; a single block larger than
    // a piece is still gathered whole.
    if (pending.size() + count > PieceSize && !Flush())
        return false;
    pending.insert(pending.end(), data, data + count);
    hash.Add(data, count);
    size += count;
    return true;
}

bool PartFile::Flush()
{
    if (pending.empty())
        return true;
    // A short write is followed by another, so that a full disk says so.
    std::size_t done = 0;
    // Starts at 1 so that the loop runs; a call that fails or writes nothing ends it with `done`
    // short of the size.
    DWORD written = 1;
    while (done < pending.size() && written > 0)
        if (!WriteFile(file, pending.data() + done, static_cast<DWORD>(pending.size() - done), &written, nullptr))
            written = 0;
        else
            done += written;
    const bool whole = done == pending.size();
    pending.clear();
    // Fail answers false, after recording whether the disk was full.
    return whole || Fail();
}

bool PartFile::Restart()
{
    pending.clear();
    hash.Reset();
    size = 0;
    total = 0;
    validator.clear();
    // No open file means nothing on disk to empty.
    if (!IsOpen())
        return true;
    LARGE_INTEGER start = {};
    // Moves to offset 0 and cuts the file there, so a resumed body cannot leave old bytes at its
    // end.
    return (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file)) || Fail();
}

PartFile::CommitResult PartFile::Commit()
{
    // Opening here makes the file even for an empty body.
    if ((!IsOpen() && !Open()) || !Flush()) {
        Discard();
        return CommitResult::WriteFailed;
    }
    Close();
    // An empty digest skips the check.
    if (!digest.empty() && hash.Finish(digest.size()) != digest) {
        Discard();
        return CommitResult::DigestMismatch;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Fail();
        Discard();
        return CommitResult::WriteFailed;
    }
    // The temporary name is gone after the move, so Discard must not act on it again.
    made = false;
    return CommitResult::Done;
}

void PartFile::Discard()
{
    Close();
    if (made)
        DeleteFileW(temporary.c_str());
    made = false;
}

bool PartFile::IsOpen() const
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

// A new file is made without truncation: under wine, truncating a file, even a new and empty
// one, has the file system write the whole body out when the file is closed. Only a file already
// at the path is truncated.
bool PartFile::Open()
{
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsOpen())
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (!IsOpen())
        return Fail();
    made = true;
    pending.reserve(PieceSize);
    return true;
}

void PartFile::Close()
{
    if (IsOpen())
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    std::vector<char>().swap(pending);
}

bool PartFile::Fail()
{
    // Read first, before any other call can change the last error.
    const DWORD error = GetLastError();
    diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    return false;
}
