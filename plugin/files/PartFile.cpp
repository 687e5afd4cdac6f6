/*
 * Keeps a download's body in a temporary file beside the target while hashing it. Append makes the
 * file on first use, then writes, hashes and counts the bytes, and Restart empties it for a body
 * starting over. Commit flushes, checks the digest and renames the file onto the target, deleting
 * it on any failure. Every write failure passes through Fail, which records whether the disk was
 * full.
 */
#include "plugin/files/PartFile.h"

#include <bcrypt.h>

namespace corvane {

namespace {

const wchar_t* const Suffix = L".corvane-part";
// Random names tried after the plain one is taken.
const int RandomNames = 4;

// 16 hex digits from the system's random source.
std::wstring RandomText()
{
    unsigned char bytes[8] = {};
    BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    std::wstring text;
    for (unsigned char b : bytes) {
        text += L"0123456789abcdef"[b >> 4];
        text += L"0123456789abcdef"[b & 15];
    }
    return text;
}

bool IsTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

PartFile::PartFile(const std::wstring& target, const wchar_t* algorithm,
                   const std::vector<unsigned char>& digest)
    : target(target), digest(digest), hash(algorithm), size(0), total(0), diskFull(false)
{
}

PartFile::~PartFile()
{
    Discard();
}

bool PartFile::Append(const char* data, std::uint32_t count)
{
    if (!file.IsOpen() && !Open())
        return false;
    if (!file.Append(data, count))
        return Fail(file.Error());
    // The bytes are hashed and counted only once the writer took them.
    hash.Add(data, count);
    size += count;
    return true;
}

bool PartFile::Flush()
{
    return file.Flush() || Fail(file.Error());
}

bool PartFile::Restart()
{
    hash.Reset();
    size = 0;
    total = 0;
    validator.clear();
    return file.Truncate() || Fail(file.Error());
}

PartFile::CommitResult PartFile::Commit()
{
    if ((!file.IsOpen() && !Open()) || !Flush()) {
        Discard();
        return CommitResult::WriteFailed;
    }
    if (!digest.empty() && hash.Finish(digest.size()) != digest) {
        Discard();
        return CommitResult::DigestMismatch;
    }
    if (!file.MoveTo(target)) {
        Fail(file.Error());
        Discard();
        return CommitResult::WriteFailed;
    }
    // Closed after the rename, so the destructor's Discard finds no open handle and leaves the
    // target alone.
    file.Close();
    return CommitResult::Done;
}

void PartFile::Discard()
{
    file.Delete();
}

bool PartFile::Open()
{
    std::wstring name = target + Suffix;
    for (int tried = 0;; ++tried) {
        if (file.OpenNew(name)) {
            temporary = name;
            return true;
        }
        // The plain name is tried first, then four random ones, five tries in all, before giving
        // up; any error other than a taken name ends at once.
        if (!IsTaken(file.Error()) || tried == RandomNames)
            return Fail(file.Error());
        name = target + Suffix + L"-" + RandomText();
    }
}

bool PartFile::Fail(DWORD error)
{
    diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    return false;
}

} // namespace corvane
