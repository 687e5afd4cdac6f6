// The download observer fed with real event records, writing real files under wine.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "plugin/transfer/DownloadObserver.h"
#include "plugin/ui/ProgressDialog.h"

using namespace corvane;

namespace {

bool Feed(DownloadObserver& observer, int code, const std::string& bytes = std::string(),
          std::int64_t total = 0)
{
    hftp::DataChunk chunk(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                          code, total, boost::none, boost::none, 200);
    return observer.OnEvent(&chunk, &chunk);
}

class DownloadObserverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        directory = std::wstring(temp) + L"corvane-observer-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(directory.c_str(), nullptr);
        path = directory + L"\\target.bin";
        DeleteFileW(path.c_str());
    }

    void TearDown() override
    {
        DeleteFileW(path.c_str());
        RemoveDirectoryW(directory.c_str());
    }

    bool Exists() const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string Contents() const
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // True when nobody holds the file open (the observer opens it without sharing).
    bool IsClosed() const
    {
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(handle);
        return true;
    }

    void PutExistingFile() const { std::ofstream(path.c_str(), std::ios::binary) << "an older file"; }

    std::wstring directory;
    std::wstring path;
};

TEST_F(DownloadObserverTest, WritesTheBodyAndCompletes)
{
    ProgressDialog dialog(L"", L"");
    DownloadObserver observer(path, &dialog);
    EXPECT_FALSE(Exists()) << "nothing happens before the first block";
    PutExistingFile();

    EXPECT_TRUE(Feed(observer, hftp::DataReceived, "hello ", 11));
    EXPECT_EQ(54, dialog.progressPercent);
    EXPECT_TRUE(Feed(observer, hftp::DataReceived, "world", 11));
    EXPECT_EQ(100, dialog.progressPercent);
    EXPECT_FALSE(observer.IsCompleted());
    EXPECT_TRUE(Feed(observer, hftp::Completed));

    EXPECT_TRUE(observer.IsCompleted());
    EXPECT_FALSE(observer.IsFailed());
    EXPECT_TRUE(IsClosed());
    EXPECT_EQ("hello world", Contents());
}

// Reads of every size, small ones gathered and large ones written as they come, reach the file
// whole and in their order, also past the gathering piece and when the transfer breaks off.
TEST_F(DownloadObserverTest, ReadsOfMixedSizesKeepTheirOrder)
{
    const std::size_t sizes[][6] = {
        {100, 70000, 5, 1 << 20, 3, 65535},
        {65536, 65536, 1, 1, 65535, 65537},
        {600000, 600000, 1, 600000, 1, 0},
        {1 << 19, 10, 1 << 19, 10, 1 << 19, 10},
    };
    for (const auto& reads : sizes) {
        SCOPED_TRACE(reads[0]);
        for (bool completes : {true, false}) {
            std::string body;
            {
                DownloadObserver observer(path, nullptr);
                char letter = 'a';
                for (std::size_t size : reads) {
                    if (size == 0)
                        continue;
                    std::string read(size, letter++);
                    read[0] = '<';
                    read[size - 1] = '>';
                    body += read;
                    ASSERT_TRUE(Feed(observer, hftp::DataReceived, read));
                }
                if (completes) {
                    EXPECT_TRUE(Feed(observer, hftp::Completed));
                }
            }
            // Without an end the destructor still writes what was taken.
            EXPECT_TRUE(Contents() == body) << Contents().size() << " bytes of " << body.size();
            DeleteFileW(path.c_str());
        }
    }
}

TEST_F(DownloadObserverTest, EmptyBodyLeavesAnEmptyFile)
{
    PutExistingFile();
    DownloadObserver observer(path, nullptr);
    EXPECT_TRUE(Feed(observer, hftp::Completed));
    EXPECT_TRUE(observer.IsCompleted());
    EXPECT_TRUE(Exists());
    EXPECT_EQ("", Contents());
}

TEST_F(DownloadObserverTest, FailureCodesDeleteTheFile)
{
    const int codes[] = {hftp::Cancelled,    hftp::ConnectionFailed, hftp::ProxyUnresolved,
                         hftp::AccessDenied, hftp::InvalidAddress,   hftp::TransferBroken,
                         hftp::OtherError,   hftp::NotFound};
    for (int code : codes) {
        SCOPED_TRACE(code);
        {
            DownloadObserver observer(path, nullptr);
            EXPECT_TRUE(Feed(observer, hftp::DataReceived, "partial"));
            EXPECT_FALSE(Feed(observer, code));
            EXPECT_TRUE(observer.IsFailed());
            EXPECT_FALSE(observer.IsCompleted());
            EXPECT_FALSE(Exists());
        }
        // A file already at the path goes too, even before any data.
        PutExistingFile();
        DownloadObserver observer(path, nullptr);
        EXPECT_FALSE(Feed(observer, code));
        EXPECT_TRUE(observer.IsFailed());
        EXPECT_FALSE(Exists());
    }
}

TEST_F(DownloadObserverTest, UndeliveredCodesFailButLeaveTheFileToTheDestructor)
{
    for (int code : {int(hftp::Stopped), -1, 12}) {
        SCOPED_TRACE(code);
        {
            DownloadObserver observer(path, nullptr);
            EXPECT_TRUE(Feed(observer, hftp::DataReceived, "kept"));
            EXPECT_FALSE(Feed(observer, code));
            EXPECT_TRUE(observer.IsFailed());
            EXPECT_FALSE(IsClosed()) << "still open";
        }
        EXPECT_TRUE(IsClosed());
        EXPECT_EQ("kept", Contents());
    }
}

TEST_F(DownloadObserverTest, TargetThatCannotBeCreatedFailsTheDownload)
{
    const std::wstring missing = directory + L"\\missing\\target.bin";
    DownloadObserver observer(missing, nullptr);
    EXPECT_FALSE(Feed(observer, hftp::DataReceived, "data"));
    EXPECT_TRUE(observer.IsFailed());
    EXPECT_TRUE(observer.WaitForOutcome(0));

    DownloadObserver empty(missing, nullptr);
    Feed(empty, hftp::Completed);
    EXPECT_FALSE(empty.IsCompleted()) << "no file, no success";
    EXPECT_TRUE(empty.IsFailed());
}

TEST_F(DownloadObserverTest, BodyLargerThanAPieceArrivesWholeBeforeCompletion)
{
    const std::string body = std::string(3 * 1024 * 1024 + 100, 'b') + "end";
    DownloadObserver observer(path, nullptr);
    for (std::size_t offset = 0; offset < body.size(); offset += 4096)
        ASSERT_TRUE(Feed(observer, hftp::DataReceived, body.substr(offset, 4096)));
    EXPECT_TRUE(Feed(observer, hftp::Completed));
    EXPECT_TRUE(observer.IsCompleted());
    EXPECT_TRUE(Contents() == body) << Contents().size();
}

// The target is a pipe whose reading end goes away: every later write fails, either when a
// gathered piece is written during the download or in the last write before completion.
TEST_F(DownloadObserverTest, FailedWriteFailsTheDownload)
{
    for (const bool duringDownload : {true, false}) {
        SCOPED_TRACE(duringDownload);
        const std::wstring pipe = L"\\\\.\\pipe\\corvane-observer-" + std::to_wstring(GetCurrentProcessId());
        HANDLE reader = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                         4096, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, reader);
        DownloadObserver observer(pipe, nullptr);
        EXPECT_TRUE(Feed(observer, hftp::DataReceived, "first block"));
        CloseHandle(reader);
        if (duringDownload) {
            const std::string block(4096, 'x');
            bool taken = true;
            for (int i = 0; i < 1024 && taken; ++i)
                taken = Feed(observer, hftp::DataReceived, block);
            EXPECT_FALSE(taken) << "a piece of 1 MiB was written";
        }
        Feed(observer, hftp::Completed);
        EXPECT_TRUE(observer.IsFailed());
        EXPECT_FALSE(observer.IsCompleted());
    }
}

// A hidden window standing for the progress dialog's, to count what the observer posts.
class PostCounter
{
public:
    explicit PostCounter(ProgressDialog& dialog) : dialog(dialog)
    {
        window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        dialog.Attach(window);
    }
    ~PostCounter()
    {
        dialog.Detach();
        DestroyWindow(window);
    }

    int Take()
    {
        int count = 0;
        MSG message;
        while (PeekMessageW(&message, window, WM_DOWNLOAD_PROGRESS, WM_DOWNLOAD_PROGRESS, PM_REMOVE))
            ++count;
        return count;
    }

private:
    ProgressDialog& dialog;
    HWND window;
};

TEST_F(DownloadObserverTest, PostsProgressOnlyWhenThePercentageChanges)
{
    struct Case
    {
        int blocks;
        int blockSize;
        std::int64_t total;
        int posts;
        int finalPercent;
    } cases[] = {
        {10, 100, 1000, 10, 100},
        {5000, 1, 5000, 100, 100},
        {300, 7, 0, 0, 0},     // no length: always 0, nothing to announce
        {3, 100, 200, 3, 150}, // more than announced: no clamping
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        ProgressDialog dialog(L"", L"");
        PostCounter counter(dialog);
        DownloadObserver observer(path, &dialog);
        const std::string block(c.blockSize, 'x');
        for (int i = 0; i < c.blocks; ++i)
            ASSERT_TRUE(Feed(observer, hftp::DataReceived, block, c.total));
        EXPECT_TRUE(Feed(observer, hftp::Completed));
        EXPECT_EQ(c.posts, counter.Take());
        EXPECT_EQ(c.finalPercent, dialog.progressPercent);
        EXPECT_EQ(std::string::size_type(c.blocks * c.blockSize), Contents().size());
    }
}

// A total past 2^32 bytes, written through to its end: the percentage is right at every block
// on either target. The null device takes the bytes; the disk is not what is under test.
TEST_F(DownloadObserverTest, PercentageOfATotalPast4GiB)
{
    const std::uint64_t total = (std::uint64_t(5) << 30) + 12345;
    const std::string block(64 << 20, 'x');
    ProgressDialog dialog(L"", L"");
    DownloadObserver observer(L"NUL", &dialog);
    std::uint64_t written = 0;
    while (written < total) {
        const std::uint64_t size = std::min<std::uint64_t>(block.size(), total - written);
        hftp::DataChunk chunk(block.data(), static_cast<std::uint32_t>(size), hftp::DataReceived,
                              static_cast<std::int64_t>(total), boost::none, boost::none, 200);
        ASSERT_TRUE(observer.OnEvent(&chunk, &chunk));
        written += size;
        ASSERT_EQ(static_cast<std::int32_t>(written * 100 / total), dialog.progressPercent) << written;
    }
    EXPECT_EQ(100, dialog.progressPercent);
    EXPECT_TRUE(Feed(observer, hftp::Completed));
    EXPECT_TRUE(observer.IsCompleted());
}

TEST_F(DownloadObserverTest, WaitEndsWhenTheOutcomeArrives)
{
    DownloadObserver observer(path, nullptr);
    EXPECT_FALSE(observer.WaitForOutcome(0));
    bool outcome = false;
    std::thread waiter([&] { outcome = observer.WaitForOutcome(600000); });
    Feed(observer, hftp::Completed);
    waiter.join();
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(observer.WaitForOutcome(0));
}

} // namespace
