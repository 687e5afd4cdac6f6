#include "tests/tools/TempDirectory.h"

#include <windows.h>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace corvane {
namespace test {

namespace {

// Atomic, so TempDirectory objects built on different threads get different numbers.
std::atomic<unsigned> counter(0);

} // namespace

TempDirectory::TempDirectory()
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = L"corvane-tools-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(counter++) + L"-" + std::to_wstring(random());
        const std::filesystem::path candidate = base / name;
        // Returns false when the name already exists, which moves on to the next attempt.
        if (std::filesystem::create_directory(candidate)) {
            path = candidate.wstring();
            return;
        }
    }
    throw std::runtime_error("no temporary directory");
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    // The prefix lets the removal reach paths longer than 260 characters, such as the one in
    // MakeUniqueFileNameInALongDirectory. The error_code overload never throws from the
    // destructor.
    std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + path), ignored);
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the failbit, so one check covers both opening and writing.
    if (!out)
        throw std::runtime_error("cannot write a test file");
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read a test file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace test
} // namespace corvane
