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
