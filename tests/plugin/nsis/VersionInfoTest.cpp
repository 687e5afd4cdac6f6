// The version resource of the built plug-in, read back from the file as installers and Explorer read it.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Version.h"

namespace {

// The plug-in's path under wine, which maps drive Z: to the Linux root.
std::wstring PluginPath()
{
    const char* path = std::getenv("CORVANE_DLL");
    if (!path)
        return std::wstring();
    std::wstring windowsPath = L"Z:";
    for (const char* c = path; *c; ++c)
        windowsPath += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return windowsPath;
}

class VersionInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::wstring path = PluginPath();
        ASSERT_FALSE(path.empty()) << "CORVANE_DLL names no plug-in";
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_NE(0u, size) << "no version resource, error " << GetLastError();
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }

    std::wstring Text(const std::wstring& name)
    {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
            return L"<missing>";
        return std::wstring(value);
    }

    std::vector<BYTE> block;
};

std::wstring Widen(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST_F(VersionInfoTest, NumbersAreTheBuildsVersion)
{
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    const DWORD high = (CORVANE_VERSION_MAJOR << 16) | CORVANE_VERSION_MINOR;
    const DWORD low = CORVANE_VERSION_PATCH << 16;
    EXPECT_EQ(high, fixed->dwFileVersionMS);
    EXPECT_EQ(low, fixed->dwFileVersionLS);
    EXPECT_EQ(high, fixed->dwProductVersionMS);
    EXPECT_EQ(low, fixed->dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);
}

TEST_F(VersionInfoTest, TextsNameTheProductAndTheSameVersion)
{
    const std::wstring version = Widen(CORVANE_VERSION_TEXT);
    EXPECT_EQ(std::to_wstring(CORVANE_VERSION_MAJOR) + L"." + std::to_wstring(CORVANE_VERSION_MINOR) + L"." +
                  std::to_wstring(CORVANE_VERSION_PATCH),
              version);
    EXPECT_EQ(L"Corvane", Text(L"ProductName"));
    EXPECT_EQ(version, Text(L"ProductVersion"));
    EXPECT_EQ(version, Text(L"FileVersion"));
    EXPECT_EQ(L"Corvane.dll", Text(L"OriginalFilename"));
    EXPECT_NE(std::wstring::npos, Text(L"FileDescription").find(L"NSIS"));
    EXPECT_EQ(0u, Text(L"LegalCopyright").find(L"Copyright"));
}

} // namespace
