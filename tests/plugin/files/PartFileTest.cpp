// The part file: a body written across attempts beside its target, which becomes the target
// only complete and with the right digest.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/files/PartFile.h"

using namespace corvane;

namespace {

// The target's name carries the process id so that separate test processes do not share it; it is
// deleted before and after each test.
class PartFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        target =
            std::wstring(folder) + L"corvane-part-test-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
        DeleteFileW(target.c_str());
    }
    void TearDown() override { DeleteFileW(target.c_str()); }

    static bool Exists(const std::wstring& path)
    {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The file's first bytes; empty when there is none.
    static std::string Read(const std::wstring& path)
    {
        std::string text(64, '\0');
        DWORD read = 0;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
        CloseHandle(file);
        text.resize(read);
        return text;
    }

    // CREATE_ALWAYS replaces any file already at the target, so a case can start from an older
    // file.
    void WriteTarget(const std::string& text) const
    {
        DWORD written = 0;
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::wstring target;
};

// SHA-256 of "abc".
const std::vector<unsigned char> AbcDigest = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

TEST_F(PartFileTest, RestartForgetsWhatWasHashedAndWritten)
{
    PartFile part(target, L"SHA256", AbcDigest);
    ASSERT_TRUE(part.Append("xy", 2));
    part.SetValidator("\"v0\"");
    ASSERT_TRUE(part.Flush());
    EXPECT_EQ(target + L".corvane-part", part.TemporaryPath());
    EXPECT_TRUE(Exists(part.TemporaryPath()));
    EXPECT_FALSE(Exists(target));
    ASSERT_TRUE(part.Restart());
    EXPECT_EQ(0u, part.Size());
    EXPECT_TRUE(part.Validator().empty());
    ASSERT_TRUE(part.Append("a", 1));
    ASSERT_TRUE(part.Flush());
    ASSERT_TRUE(part.Append("bc", 2));
    EXPECT_EQ(PartFile::CommitResult::Done, part.Commit());
    EXPECT_EQ("abc", Read(target));
    EXPECT_FALSE(Exists(part.TemporaryPath()));
}

// Whatever stood at the target gives way to the complete body, an empty one too.
TEST_F(PartFileTest, CommitPutsTheBodyAtTheTarget)
{
    const std::vector<unsigned char> none;
    const struct
    {
        const char* before;
        std::string body;
    } cases[] = {{nullptr, ""}, {"an older file", "abc"}, {"an older file", ""}};
    for (const auto& c : cases) {
        // The previous case committed a target, so each case deletes it before setting up its own.
        DeleteFileW(target.c_str());
        if (c.before)
            WriteTarget(c.before);
        PartFile part(target, L"", none);
        // An empty body is not appended at all, so Commit must also succeed on a part file that
        // received no data.
        if (!c.body.empty()) {
            ASSERT_TRUE(part.Append(c.body.data(), static_cast<std::uint32_t>(c.body.size())));
        }
        EXPECT_EQ(PartFile::CommitResult::Done, part.Commit()) << c.body;
        EXPECT_TRUE(Exists(target)) << c.body;
        EXPECT_EQ(c.body, Read(target));
    }
}

TEST_F(PartFileTest, WrongDigestLeavesNoFile)
{
    PartFile part(target, L"SHA256", AbcDigest);
    ASSERT_TRUE(part.Append("abd", 3));
    EXPECT_EQ(PartFile::CommitResult::DigestMismatch, part.Commit());
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(part.TemporaryPath()));
}

TEST_F(PartFileTest, DiscardedOrAbandonedLeavesNoFile)
{
    const std::vector<unsigned char> none;
    std::wstring temporary;
    {
        PartFile part(target, L"", none);
        ASSERT_TRUE(part.Append("abc", 3));
        ASSERT_TRUE(part.Flush());
        temporary = part.TemporaryPath();
        ASSERT_TRUE(Exists(temporary));
    }
    EXPECT_FALSE(Exists(temporary));
    // A folder under the target's name does not exist, so Append fails, and DiskFull stays false
    // since space was not the reason.
    PartFile unwritable(target + L"\\no-folder\\f.bin", L"", none);
    EXPECT_FALSE(unwritable.Append("abc", 3));
    EXPECT_FALSE(unwritable.DiskFull());
    EXPECT_FALSE(Exists(target));
}

// Whatever stands at the part file's name already, a plain file or a hard link to another file,
// is not the part file: it stays as it was, whether the download is committed or discarded.
TEST_F(PartFileTest, TakenNameIsLeftAlone)
{
    const std::vector<unsigned char> none;
    const std::wstring taken = target + L".corvane-part";
    const std::wstring other = target + L".other";
    const struct
    {
        const char* name;
        bool link;
        bool commit;
    } cases[] = {
        {"plain file, committed", false, true},
        {"plain file, discarded", false, false},
        {"hard link, committed", true, true},
        {"hard link, discarded", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // witness is the file written first: either the taken name itself, or other, which the
        // taken name is then linked to.
        const std::wstring& witness = c.link ? other : taken;
        // CREATE_NEW fails if the file exists, so this assertion also shows the previous case
        // cleaned up after itself.
        HANDLE made = CreateFileW(witness.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, made);
        DWORD written = 0;
        WriteFile(made, "theirs", 6, &written, nullptr);
        CloseHandle(made);
        if (c.link) {
            // Makes the taken name a second name for other's data.
            ASSERT_TRUE(CreateHardLinkW(taken.c_str(), other.c_str(), nullptr));
        }
        std::wstring temporary;
        {
            PartFile part(target, L"", none);
            ASSERT_TRUE(part.Append("mine", 4));
            ASSERT_TRUE(part.Flush());
            temporary = part.TemporaryPath();
            EXPECT_NE(taken, temporary);
            if (c.commit) {
                EXPECT_EQ(PartFile::CommitResult::Done, part.Commit());
            }
        }
        EXPECT_FALSE(Exists(temporary));
        // A discarded download leaves no target, and Read gives an empty string for a file that is
        // not there.
        EXPECT_EQ(c.commit ? "mine" : "", Read(target));
        // Reading "theirs" through both names shows the shared data was neither overwritten nor
        // removed.
        EXPECT_EQ("theirs", Read(taken));
        EXPECT_EQ("theirs", Read(witness));
        // Removed in each case so that the next CREATE_NEW finds the names free.
        DeleteFileW(taken.c_str());
        DeleteFileW(other.c_str());
        DeleteFileW(target.c_str());
    }
}

} // namespace
