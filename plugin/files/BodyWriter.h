#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

// A file written front to back, as a download's body arrives. Small reads are gathered and
// written in pieces; large ones go to the file as they come, without a copy. Used by one thread
// at a time.
class BodyWriter
{
public:
    BodyWriter();
    // Closes the file; what is still gathered is not written.
    ~BodyWriter();
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;

    // Makes the file, or empties the one at the path; false when neither could be done.
    bool Open(const std::wstring& path);
    // Makes a new file at the path, never one that is there already, nor what a link there
    // points to; false when the path is taken (ERROR_FILE_EXISTS) or cannot be made.
    bool OpenNew(const std::wstring& path);
    bool IsOpen() const;
    // Adds bytes at the end; false when the file did not take what had to be written.
    bool Append(const char* data, std::size_t size);
    // Writes what has been gathered; false when the file did not take all of it.
    bool Flush();
    // Empties the file, and forgets what has been gathered.
    bool Truncate();
    // Closes the file; what is still gathered is dropped.
    void Close();
    // Gives the open file the name `path`, replacing a file there, by the handle held: whatever
    // took the old name meanwhile is left alone. Needs a file made by OpenNew.
    bool MoveTo(const std::wstring& path);
    // Closes the file and deletes it by the handle held (made by OpenNew).
    void Delete();
    // The system's code for the last failure.
    DWORD Error() const { return error; }

private:
    // Reads are gathered up to this much before a write: one write per read would cost a system
    // call round trip each.
    static constexpr std::size_t PieceSize = 1024 * 1024;
    // Reads of this size or more are written as they are.
    static constexpr std::size_t DirectSize = 64 * 1024;

    // Writes all of it, write after write: a short write is followed by another, so that a full
    // disk says so.
    bool WriteWhole(const char* data, std::size_t size);
    bool Fail();

    HANDLE file;
    std::vector<char> pending;
    DWORD error;
};

} // namespace corvane
