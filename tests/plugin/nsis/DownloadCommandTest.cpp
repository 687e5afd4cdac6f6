// Reading a Download command's items: options, values and pairs, and the arguments refused.
#include <string>
#include <vector>

#include <winsock2.h>
#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/nsis/DownloadCommand.h"

using namespace corvane;

namespace {

// Option names match in any case, a value is taken as given, pairs keep their order, and items
// after the first /END are not read.
TEST(DownloadCommandTest, OptionsAndPairs)
{
    DownloadCommand command;
    ASSERT_EQ(L"",
              ParseDownloadCommand({L"/page", L"/Caption", L"/END-ish", L"http://a/1", L"C:\\1", L"/NOCANCEL",
                                    L"/nobannerimage", L"http://a/2", L"C:\\2", L"/end", L"left alone"},
                                   command));
    EXPECT_EQ(DisplayMode::Page, command.mode);
    EXPECT_EQ(L"/END-ish", command.caption);
    EXPECT_FALSE(command.cancel);
    EXPECT_FALSE(command.banner);
    ASSERT_EQ(2u, command.requests.size());
    EXPECT_EQ(L"http://a/2", command.requests[1].url);
    EXPECT_EQ(L"C:\\2", command.requests[1].path);

    // Options take their values before the end is looked for.
    DownloadCommand ended;
    // /TEXT takes "/end" and /CAPTION takes "/END" as their values, because an option's value is
    // read before any item is checked for the end marker; only the last item ends this command.
    ASSERT_EQ(L"", ParseDownloadCommand(
                       {L"/TEXT", L"/end", L"/CAPTION", L"/END", L"http://a/", L"C:\\f", L"/END"}, ended));
    EXPECT_EQ(L"/end", ended.text);
    EXPECT_EQ(L"/END", ended.caption);
    EXPECT_EQ(1u, ended.requests.size());
    // Without /PARALLEL the value is 4; 16 is accepted below and is the largest value the refusals
    // further on allow.
    EXPECT_EQ(4u, ended.options.parallel);
    DownloadCommand side;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/parallel", L"16", L"http://a/", L"C:\\f", L"/END"}, side));
    EXPECT_EQ(16u, side.options.parallel);
    // TakesValue says, in any case, whether an option consumes the next item; the end marker and
    // flags such as /SILENT take none.
    EXPECT_TRUE(TakesValue(L"/text"));
    EXPECT_FALSE(TakesValue(L"/SILENT"));
    EXPECT_FALSE(TakesValue(L"/END"));
}

// What the requests say and how long they wait: the defaults, then the script's own.
TEST(DownloadCommandTest, RequestOptions)
{
    DownloadCommand defaults;
    ASSERT_EQ(L"", ParseDownloadCommand({L"http://a/", L"C:\\f", L"/END"}, defaults));
    EXPECT_EQ(30, defaults.options.connectSeconds);
    EXPECT_EQ(60, defaults.options.stallSeconds);
    // The lines come in two lists; by default there is one line, the agent, in everyHop, and
    // originOnly is empty.
    const hftp::HeaderLines lines = RequestLines(defaults.options);
    ASSERT_EQ(1u, lines.everyHop.size());
    EXPECT_EQ(0u, lines.everyHop[0].find(L"User-Agent: Corvane/"));
    EXPECT_TRUE(lines.originOnly.empty());

    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/TIMEOUT", L"86400", L"/connecttimeout", L"7", L"/USERAGENT",
                                         L"Setup 2", L"/HEADER", L"X-One: 1", L"/REFERER", L"https://r/",
                                         L"/HEADER", L"X-Two:", L"http://a/", L"C:\\f", L"/END"},
                                        command));
    EXPECT_EQ(86400, command.options.stallSeconds);
    EXPECT_EQ(7, command.options.connectSeconds);
    // The script's own lines go to the address's origin only.
    EXPECT_EQ((std::vector<std::wstring>{L"User-Agent: Setup 2", L"Referer: https://r/"}),
              RequestLines(command.options).everyHop);
    EXPECT_EQ((std::vector<std::wstring>{L"X-One: 1", L"X-Two:"}), RequestLines(command.options).originOnly);
    // HTTPDownload's own record asks for nothing of the kind.
    EXPECT_TRUE(RequestLines(DownloadOptions()).everyHop.empty());
    EXPECT_TRUE(RequestLines(DownloadOptions()).originOnly.empty());
    EXPECT_EQ(0, DownloadOptions().connectSeconds);
}

TEST(DownloadCommandTest, RefusedArguments)
{
    // Reasons that repeat an address leave out its user and password. /PARALLEL is refused when
    // empty, 0 or above 16. Two pairs naming one FILE are refused even when the second spelling
    // differs in case and detours through "x\..", because the paths are compared as the same file;
    // the reason quotes the second spelling as written.
    const struct
    {
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } cases[] = {
        {{}, L"Bad arguments: no /END"},
        {{L"http://a/", L"C:\\f"}, L"Bad arguments: no /END"},
        {{L"/END"}, L"Bad arguments: no URL and FILE"},
        {{L"http://a/", L"/END"}, L"Bad arguments: no FILE after http://a/"},
        // A value equal to the end marker is a value: these items have no end.
        {{L"/TEXT", L"/END"}, L"Bad arguments: no /END"},
        {{L"/TEXT", L"/END", L"http://a/", L"C:\\f"}, L"Bad arguments: no /END"},
        {{L"/BOGUS", L"x", L"http://a/", L"C:\\f", L"/END"}, L"Bad arguments: unknown option /BOGUS"},
        {{L"/TIMEOUT", L"0", L"/END"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
        {{L"/CONNECTTIMEOUT", L"86401", L"/END"},
         L"Bad arguments: /CONNECTTIMEOUT needs seconds, 1 to 86400"},
        {{L"/TIMEOUT", L"5s", L"/END"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
        {{L"/CONNECTTIMEOUT", L"-5", L"/END"}, L"Bad arguments: /CONNECTTIMEOUT needs seconds, 1 to 86400"},
        {{L"/HEADER", L"NoColon", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L": x", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L"Bad Name: x", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L"A: 1\r\nB: 2", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/USERAGENT", L"a\nHost: b", L"/END"}, L"Bad arguments: /USERAGENT needs a text on one line"},
        {{L"/REFERER", L"a\rb", L"/END"}, L"Bad arguments: /REFERER needs an address on one line"},
        {{L"", L"C:\\f", L"/END"}, L"Bad arguments: empty URL"},
        {{L"http://a/", L"", L"/END"}, L"Bad arguments: empty FILE for http://a/"},
        // An address is repeated without its credentials.
        {{L"http://alice:S3cret@a/x", L"/END"}, L"Bad arguments: no FILE after http://a/x"},
        {{L"https://alice:S3cret@a/", L"", L"/END"}, L"Bad arguments: empty FILE for https://a/"},
        {{L"/PARALLEL", L"0", L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: /PARALLEL needs a number from 1 to 16"},
        {{L"/PARALLEL", L"17", L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: /PARALLEL needs a number from 1 to 16"},
        {{L"/PARALLEL", L"", L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: /PARALLEL needs a number from 1 to 16"},
        // One file, whatever the case and the path's detours.
        {{L"http://a/", L"C:\\d\\f.bin", L"http://b/", L"c:\\D\\x\\..\\F.BIN", L"/END"},
         L"Bad arguments: FILE twice: c:\\D\\x\\..\\F.BIN"},
    };
    // A fresh command for each case keeps one refusal's fields from reaching the next.
    for (const auto& c : cases) {
        DownloadCommand command;
        EXPECT_EQ(c.reason, ParseDownloadCommand(c.items, command));
    }
}

// Each /MIRROR belongs to the pair whose FILE came last before it.
TEST(DownloadCommandTest, Mirrors)
{
    // /mirror matches in any case, a flag between two /MIRROR items does not end the first pair's
    // list, and a pair without mirrors keeps an empty list.
    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"http://a/1", L"C:\\1", L"/mirror", L"http://m/1", L"/SILENT",
                                         L"/MIRROR", L"http://n/1", L"http://a/2", L"C:\\2", L"http://a/3",
                                         L"C:\\3", L"/MIRROR", L"http://m/3", L"/END"},
                                        command));
    ASSERT_EQ(3u, command.requests.size());
    EXPECT_EQ((std::vector<std::wstring>{L"http://m/1", L"http://n/1"}), command.requests[0].mirrors);
    EXPECT_TRUE(command.requests[1].mirrors.empty());
    EXPECT_EQ((std::vector<std::wstring>{L"http://m/3"}), command.requests[2].mirrors);

    // Refused are a /MIRROR before any complete pair, one between a URL and its FILE, an empty
    // address, and a /MIRROR whose value is /END, which leaves the items without an end.
    const struct
    {
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } refused[] = {
        {{L"/MIRROR", L"http://m/", L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: /MIRROR before any URL and FILE"},
        {{L"http://a/", L"/MIRROR", L"http://m/", L"C:\\f", L"/END"},
         L"Bad arguments: /MIRROR between a URL and its FILE"},
        {{L"http://a/", L"C:\\f", L"/MIRROR", L"", L"/END"}, L"Bad arguments: empty /MIRROR"},
        {{L"http://a/", L"C:\\f", L"/MIRROR", L"/END"}, L"Bad arguments: no /END"},
    };
    for (const auto& c : refused) {
        DownloadCommand command;
        EXPECT_EQ(c.reason, ParseDownloadCommand(c.items, command));
    }
    // The Get command does not know /MIRROR at all.
    DownloadCommand get;
    EXPECT_EQ(L"Bad arguments: unknown option /MIRROR",
              ParseGetCommand({L"http://a/", L"/MIRROR", L"http://m/", L"/END"}, get));
}

// The same checks of digests, retries and timeouts, run against this file's parser.
TEST(ResumeOptionsTest, DigestsAndRetries)
{
    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/retries", L"7", L"/Md5", L"00112233445566778899AABBccddEEFF",
                                         L"/TIMEOUT", L"5", L"http://a/", L"C:\\f", L"/END"},
                                        command));
    EXPECT_EQ(7u, command.options.retries);
    EXPECT_EQ(5, command.options.stallSeconds);
    EXPECT_EQ(L"MD5", command.options.digestAlgorithm);
    ASSERT_EQ(16u, command.options.digest.size());
    EXPECT_EQ(0x00, command.options.digest[0]);
    EXPECT_EQ(0xEE, command.options.digest[14]);
    EXPECT_EQ(0xFF, command.options.digest[15]);
    EXPECT_EQ(3u, DownloadCommand().options.retries);
    // What HTTPDownload uses: no retries, nothing checked.
    EXPECT_EQ(0u, DownloadOptions().retries);
    EXPECT_TRUE(DownloadOptions().digestAlgorithm.empty());

    const struct
    {
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } refused[] = {
        {{L"/SHA256", L"abcd"}, L"Bad arguments: /SHA256 needs 64 hex digits"},
        {{L"/SHA1", std::wstring(39, L'a')}, L"Bad arguments: /SHA1 needs 40 hex digits"},
        {{L"/MD5", L"0011223344556677889900aabbccddxx"}, L"Bad arguments: /MD5 needs 32 hex digits"},
        {{L"/RETRIES", L"-1"}, L"Bad arguments: /RETRIES needs a number up to 1000"},
        {{L"/RETRIES", L"1001"}, L"Bad arguments: /RETRIES needs a number up to 1000"},
        {{L"/TIMEOUT", L"0"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
    };
    for (const auto& c : refused) {
        std::vector<std::wstring> items = c.items;
        items.insert(items.end(), {L"http://a/", L"C:\\f", L"/END"});
        DownloadCommand refusedCommand;
        EXPECT_EQ(c.reason, ParseDownloadCommand(items, refusedCommand)) << c.items[0];
    }
}

// Get takes one address and the options that make sense without a file; posts go with both.
TEST(GetCommandTest, OptionsUrlAndPosts)
{
    DownloadCommand get;
    // /SILENT sets the mode, /charset ISO-8859-1 gives code page 28591, and the post text is kept
    // as UTF-8 bytes, so "é" becomes C3 A9.
    ASSERT_EQ(L"", ParseGetCommand({L"/SILENT", L"/charset", L"ISO-8859-1", L"/RETRIES", L"2", L"/POST",
                                    L"a=\u00e9", L"http://a/v", L"/END"},
                                   get));
    EXPECT_EQ(DisplayMode::Silent, get.mode);
    EXPECT_EQ(28591u, get.codePage);
    EXPECT_EQ(2u, get.options.retries);
    EXPECT_TRUE(get.options.post);
    EXPECT_EQ("a=\xC3\xA9", get.options.postBody);
    ASSERT_EQ(1u, get.requests.size());
    EXPECT_EQ(L"http://a/v", get.requests[0].url);
    // A Get request has a URL and no FILE, so its path is empty.
    EXPECT_TRUE(get.requests[0].path.empty());

    // An empty post is still a post.
    DownloadCommand download;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/POST", L"", L"http://a/", L"C:\\f", L"/END"}, download));
    EXPECT_TRUE(download.options.post);
    EXPECT_TRUE(download.options.postBody.empty());
    EXPECT_FALSE(DownloadCommand().options.post);

    const std::wstring missing = L"C:\\no such folder\\form.txt";
    // Get needs exactly one URL before /END and does not know the digest options; a /CHARSET name
    // it cannot map is refused, and Download does not know /CHARSET. /POST and /POSTFILE exclude
    // each other, the post file is read during parsing so a missing one fails with its path, and
    // /POST followed by /END takes /END as its body.
    const struct
    {
        bool get;
        std::vector<std::wstring> items;
        std::wstring reason;
    } refused[] = {
        {true, {L"/END"}, L"Bad arguments: no URL"},
        {true, {L"http://a/", L"http://b/", L"/END"}, L"Bad arguments: more than one URL"},
        {true, {L"", L"/END"}, L"Bad arguments: empty URL"},
        {true, {L"http://a/"}, L"Bad arguments: no /END"},
        {true,
         {L"/SHA256", std::wstring(64, L'0'), L"http://a/", L"/END"},
         L"Bad arguments: unknown option /SHA256"},
        {true, {L"/CHARSET", L"martian", L"http://a/", L"/END"}, L"Bad arguments: unknown /CHARSET martian"},
        {false,
         {L"/CHARSET", L"utf-8", L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: unknown option /CHARSET"},
        {true,
         {L"/POST", L"a", L"/POSTFILE", L"C:\\f", L"http://a/", L"/END"},
         L"Bad arguments: /POST and /POSTFILE together"},
        {false,
         {L"/POSTFILE", missing, L"http://a/", L"C:\\f", L"/END"},
         L"Bad arguments: cannot read /POSTFILE " + missing},
        {true, {L"/POST", L"/END"}, L"Bad arguments: no /END"},
    };
    for (const auto& c : refused) {
        DownloadCommand command;
        // The flag chooses which parser, Get or Download, reads the items.
        EXPECT_EQ(c.reason,
                  c.get ? ParseGetCommand(c.items, command) : ParseDownloadCommand(c.items, command))
            << c.items[0];
    }
}

// A background download shows no window: the window options go to its Wait, which takes no other.
// Option values are passed over, whatever they look like.
TEST(DownloadCommandTest, BackgroundAndWait)
{
    // The one reason given for any window option beside /BACKGROUND, in either order; /popup comes
    // first in one case.
    const wchar_t* const NoWindow =
        L"Bad arguments: /BACKGROUND shows no window, give window options to Wait";
    // /USERAGENT takes "/PAGE" as its value, so that case has no window option, and an unknown
    // option is reported ahead of the window conflict. Wait accepts window options and exactly one
    // ID; /TEXT takes "/TIMEOUT" as its value, while a /TIMEOUT of its own and /BACKGROUND are
    // unknown to it.
    const struct
    {
        bool wait;
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } cases[] = {
        {false, {L"/BACKGROUND", L"http://a/", L"C:\\f", L"/END"}, L""},
        {false, {L"/BACKGROUND", L"/USERAGENT", L"/PAGE", L"http://a/", L"C:\\f", L"/END"}, L""},
        {false, {L"/BACKGROUND", L"/PAGE", L"http://a/", L"C:\\f", L"/END"}, NoWindow},
        {false, {L"/popup", L"/background", L"http://a/", L"C:\\f", L"/END"}, NoWindow},
        {false, {L"/BACKGROUND", L"/CAPTION", L"x", L"http://a/", L"C:\\f", L"/END"}, NoWindow},
        {false, {L"/BACKGROUND", L"/SILENT", L"http://a/", L"C:\\f", L"/END"}, NoWindow},
        {false, {L"/BACKGROUND", L"/PAGE", L"/BOGUS", L"/END"}, L"Bad arguments: unknown option /BOGUS"},
        {true, {L"/PAGE", L"/TEXT", L"/TIMEOUT", L"7", L"/END"}, L""},
        {true, {L"7", L"/END"}, L""},
        {true, {L"/TIMEOUT", L"5", L"7", L"/END"}, L"Bad arguments: unknown option /TIMEOUT"},
        {true, {L"/BACKGROUND", L"7", L"/END"}, L"Bad arguments: unknown option /BACKGROUND"},
        {true, {L"/END"}, L"Bad arguments: no ID"},
        {true, {L"7", L"8", L"/END"}, L"Bad arguments: more than one ID"},
        {true, {L"7"}, L"Bad arguments: no /END"},
    };
    for (const auto& c : cases) {
        DownloadCommand command;
        std::wstring id;
        const std::wstring reason =
            c.wait ? ParseWaitCommand(c.items, command, id) : ParseDownloadCommand(c.items, command);
        EXPECT_EQ(c.reason, reason) << c.items[0] << L" " << c.items[1];
        // Only an accepted parse is checked further: Wait must have read the ID "7", and a
        // Download must be marked as background.
        if (reason.empty()) {
            EXPECT_TRUE(c.wait ? id == L"7" : command.background);
        }
    }
}

} // namespace
