#include "plugin/files/BodyWriter.h"

namespace corvane {

BodyWriter::BodyWriter() : file(INVALID_HANDLE_VALUE), error(ERROR_SUCCESS)
{
}

BodyWriter::~BodyWriter()
{
    Close();
}

// A new file is made without truncation: under wine, truncating a file, even a new and empty
// one, has the file system write the whole body out when the file is closed. Only a file already
// at the path is truncated.
bool BodyWriter::Open(const std::wstring& path)
{
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsOpen())
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (!IsOpen())
        return Fail();
    pending.reserve(PieceSize);
    return true;
}

// Deleting or renaming by the handle needs DELETE access; the last name in the path is not
// followed if it is a link.
bool BodyWriter::OpenNew(const std::wstring& path)
{
    file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (!IsOpen())
        return Fail();
    pending.reserve(PieceSize);
    return true;
}

bool BodyWriter::IsOpen() const
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

bool BodyWriter::Append(const char* data, std::size_t size)
{
    const bool direct = size >= DirectSize;
    if ((direct || pending.size() + size > PieceSize) && !Flush())
        return false;
    if (direct)
        return WriteWhole(data, size);
    pending.insert(pending.end(), data, data + size);
    return true;
}

bool BodyWriter::Flush()
{
    const bool whole = WriteWhole(pending.data(), pending.size());
    pending.clear();
    return whole;
}

bool BodyWriter::Truncate()
{
    pending.clear();
    LARGE_INTEGER start = {};
    return !IsOpen() || (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file)) || Fail();
}

void BodyWriter::Close()
{
    if (IsOpen())
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    std::vector<char>().swap(pending);
}

bool BodyWriter::MoveTo(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return Fail();
    // The record ends in the name; its terminating zero fits where the record declares one.
    std::vector<char> record(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t));
    FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    const DWORD written = GetFullPathNameW(path.c_str(), length, rename->FileName, nullptr);
    if (written == 0 || written >= length)
        return Fail();
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = written * sizeof(wchar_t);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(record.size())) ||
           Fail();
}

void BodyWriter::Delete()
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (IsOpen())
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    Close();
}

bool BodyWriter::WriteWhole(const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(size - done), &written, nullptr) || written == 0)
            return Fail();
        done += written;
    }
    return true;
}

bool BodyWriter::Fail()
{
    error = GetLastError();
    return false;
}

} // namespace corvane
