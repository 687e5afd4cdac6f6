#pragma once

#include <filesystem>
#include <string>

namespace corvane {
namespace test {

// A fresh directory under the system's temporary directory, removed with its content
// by the destructor.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();

    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory, with backslashes and without a final one.
    const std::wstring& Path() const { return path; }
    // Path() \ name.
    std::wstring operator/(const std::wstring& name) const { return path + L"\\" + name; }

private:
    std::wstring path;
};

// Whole-file helpers that do not go through the code under test.
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

} // namespace test
} // namespace corvane
