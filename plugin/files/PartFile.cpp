#include "plugin/files/PartFile.h"

namespace corvane {

PartFile::PartFile(const std::wstring& target, const wchar_t* algorithm,
                   const std::vector<unsigned char>& digest)
    : target(target),
      temporary(target + L".corvane-part"),
      digest(digest),
      hash(algorithm),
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
    if (!file.IsOpen() && !Open())
        return false;
    if (!file.Append(data, count))
        return Fail(file.Error());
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
    file.Close();
    if (!digest.empty() && hash.Finish(digest.size()) != digest) {
        Discard();
        return CommitResult::DigestMismatch;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Fail(GetLastError());
        Discard();
        return CommitResult::WriteFailed;
    }
    made = false;
    return CommitResult::Done;
}

void PartFile::Discard()
{
    file.Close();
    if (made)
        DeleteFileW(temporary.c_str());
    made = false;
}

bool PartFile::Open()
{
    if (!file.Open(temporary))
        return Fail(file.Error());
    made = true;
    return true;
}

bool PartFile::Fail(DWORD error)
{
    diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    return false;
}

} // namespace corvane
