/*
 * Tests that the shared holders built from HTL policies close a handle exactly once, when the last
 * copy goes away, and never close a value that stands for no handle. CountingChecker is plugged
 * into each policy as its checker and records every close result, so a test can count closes and
 * inspect what the close function returned. On Windows the tests use a file HANDLE and a registry
 * key through custom policies, and the library's own HandleHolder. On other systems the same
 * policy is built around a POSIX descriptor and close. SetUp empties the shared record before each
 * test.
 */
#include "tools/htl/HoldPolicy.h"

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>
#include <vector>

#ifdef _WIN32
#include <string>
#include "tools/htl/Holders.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Records every close result the holders hand over.
struct CountingChecker
{
    // Shared by every holder type in this file, so SetUp must clear it before each test.
    static std::vector<long> results;

    // Receives whatever the close function returned, converted to long: TRUE for CloseHandle,
    // ERROR_SUCCESS for RegCloseKey, 0 for a successful close().
    template <typename Result>
    static void Check(Result result)
    {
        results.push_back(static_cast<long>(result));
    }
};

std::vector<long> CountingChecker::results;

class HoldPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override { CountingChecker::results.clear(); }
};

#ifdef _WIN32

// A HANDLE policy with -1 (the value of INVALID_HANDLE_VALUE) as its no-handle value, CloseHandle
// as the closer and CountingChecker in place of the default checker.
typedef HTL::HandlePolicy<HANDLE, -1, BOOL(WINAPI*)(HANDLE), &CloseHandle, CountingChecker,
                          HTL::Default::CreatePolicy>
    CountedHandlePolicy;
// Wraps the policy in boost::shared_ptr, giving the Ptr, Hold and Get used below.
typedef HTL::Detail::Fast::HoldPolicy<CountedHandlePolicy, boost::shared_ptr> CountedHandleHold;

typedef HTL::HandlePolicy<HKEY, 0, LONG(WINAPI*)(HKEY), &RegCloseKey, CountingChecker, Tools::OpenRegPolicy>
    CountedKeyPolicy;
typedef HTL::Detail::Fast::HoldPolicy<CountedKeyPolicy, boost::shared_ptr> CountedKeyHold;

bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    // GetHandleInformation fails on a handle that has been closed, so success means the handle is
    // still open.
    return GetHandleInformation(handle, &flags) != 0;
}

std::wstring TempFile()
{
    wchar_t directory[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, directory);
    wchar_t name[MAX_PATH + 1] = {};
    // With a unique value of 0, GetTempFileNameW creates the empty file, so it can be opened with
    // OPEN_EXISTING.
    GetTempFileNameW(directory, L"hld", 0, name);
    return name;
}

TEST_F(HoldPolicyTest, HandleIsClosedOnceAfterTheLastCopy)
{
    const std::wstring path = TempFile();
    // Delete-on-close makes the file vanish when the handle closes, which the attribute check at
    // the end relies on.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    {
        CountedHandleHold::Ptr first = CountedHandleHold::Hold(file);
        CountedHandleHold::Ptr second = first;
        std::vector<CountedHandleHold::Ptr> more(3, first);
        EXPECT_EQ(file, CountedHandleHold::Get(second));
        first.reset();
        more.clear();
        EXPECT_TRUE(CountingChecker::results.empty());
        EXPECT_TRUE(IsOpen(file));
    }
    // Five Ptr copies existed, yet exactly one close is recorded, and it succeeded.
    ASSERT_EQ(1u, CountingChecker::results.size());
    EXPECT_EQ(TRUE, CountingChecker::results[0]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST_F(HoldPolicyTest, NoHandleValuesAreNeverClosed)
{
    // Neither INVALID_HANDLE_VALUE nor 0 reaches CloseHandle, and a zero key never reaches
    // RegCloseKey.
    CountedHandleHold::Hold(INVALID_HANDLE_VALUE);
    CountedHandleHold::Hold(0);
    CountedKeyHold::Hold(0);
    EXPECT_TRUE(CountingChecker::results.empty());
}

TEST_F(HoldPolicyTest, RegistryKeyIsClosedOnce)
{
    HKEY key = 0;
    ASSERT_EQ(ERROR_SUCCESS, Tools::OpenRegPolicy::Open(HKEY_CURRENT_USER, L"Software", KEY_READ, key));
    {
        const CountedKeyHold::Ptr holder = CountedKeyHold::Hold(key);
        const CountedKeyHold::Ptr copy = holder;
        EXPECT_EQ(key, CountedKeyHold::Get(copy));
    }
    ASSERT_EQ(1u, CountingChecker::results.size());
    EXPECT_EQ(ERROR_SUCCESS, CountingChecker::results[0]);
}

TEST_F(HoldPolicyTest, LibraryHoldersReleaseTheFile)
{
    const std::wstring path = TempFile();
    HTL::HandleHolder holder =
        HTL::KernelHandleHold::Hold(CreateFileW(path.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0));
    ASSERT_NE(INVALID_HANDLE_VALUE, HTL::KernelHandleHold::Get(holder));
    HTL::HandleHolder copy = holder;
    holder.reset();
    // Opened without sharing: the file cannot go while a copy still holds it.
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    copy.reset();
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    // Holding no-handle values in the library holders must do nothing when the temporaries are
    // destroyed.
    HTL::KernelHandleHold::Hold(INVALID_HANDLE_VALUE);
    HTL::RegKeyHold::Hold(0);
}

#else

// Gives close a plain function with the exact pointer type the policy template takes.
int CloseDescriptor(int descriptor)
{
    return close(descriptor);
}

typedef HTL::HandlePolicy<int, -1, int (*)(int), &CloseDescriptor, CountingChecker,
                          HTL::Default::CreatePolicy>
    DescriptorPolicy;
typedef HTL::Detail::Fast::HoldPolicy<DescriptorPolicy, boost::shared_ptr> DescriptorHold;

bool IsOpen(int descriptor)
{
    // F_GETFD fails with -1 once the descriptor is closed.
    return fcntl(descriptor, F_GETFD) != -1;
}

TEST_F(HoldPolicyTest, DescriptorIsClosedOnceAfterTheLastCopy)
{
    const int descriptor = open("/dev/null", O_RDONLY);
    // Greater than zero rather than not -1, because a descriptor of 0 would be taken for no
    // handle.
    ASSERT_GT(descriptor, 0);
    {
        DescriptorHold::Ptr first = DescriptorHold::Hold(descriptor);
        const DescriptorHold::Ptr second = first;
        EXPECT_EQ(descriptor, DescriptorHold::Get(second));
        first.reset();
        EXPECT_TRUE(IsOpen(descriptor));
        EXPECT_TRUE(CountingChecker::results.empty());
    }
    EXPECT_FALSE(IsOpen(descriptor));
    ASSERT_EQ(1u, CountingChecker::results.size());
    EXPECT_EQ(0, CountingChecker::results[0]);
}

TEST_F(HoldPolicyTest, NoHandleValuesAreNeverClosed)
{
    DescriptorHold::Hold(-1);
    // Zero is the null pointer of the holder: it stands for nothing and is not closed.
    DescriptorHold::Hold(0);
    // Descriptor 0, normally standard input, must still be open after its holder is gone.
    EXPECT_TRUE(IsOpen(0));
    EXPECT_TRUE(CountingChecker::results.empty());
}

#endif

} // namespace
