#include "plugin/nsis/Commands.h"

#include <memory>
#include <string>
#include <vector>

#include "plugin/nsis/BackgroundHost.h"
#include "plugin/nsis/DownloadCommand.h"
#include "plugin/nsis/DownloadReason.h"
#include "plugin/nsis/IPluginHost.h"
#include "plugin/nsis/NsisApi.h"
#include "plugin/nsis/PageProgress.h"
#include "plugin/session/DownloadSession.h"
#include "plugin/text/Text.h"
#include "plugin/text/TextDecoding.h"
#include "plugin/transfer/PerformDownload.h"
#include "plugin/transfer/ProcessPool.h"
#include "plugin/ui/DialogLook.h"
#include "plugin/ui/DownloadWindow.h"
#include "plugin/ui/ModalCalls.h"
#include "plugin/ui/ProgressReading.h"
#include "plugin/ui/window/ResourceString.h"
#include "resources/ResourceIds.h"

namespace corvane {

namespace {

const wchar_t* const Yes = L"1";
const wchar_t* const No = L"0";
// How often the page shows the session's figures.
const unsigned PageRefreshInterval = 250;

std::wstring FirstOf(const std::wstring& first, const std::wstring& second, UINT fallback)
{
    if (!first.empty())
        return first;
    return second.empty() ? Window::LoadResourceString(fallback) : second;
}

// The command's items up to and including its end marker, taken from the stack; none when the
// stack holds no end marker, so that nothing of the script's own is taken. An option's value is
// passed over as the parse will take it, so that a value "/END" does not end the items.
std::vector<std::wstring> PopItems(IPluginHost& host)
{
    std::vector<std::wstring> items;
    std::wstring item;
    std::size_t depth = 0;
    while (host.Peek(depth, item) && !EqualsNoCase(item, EndMarker))
        depth += TakesValue(item) ? 2 : 1;
    if (!host.Peek(depth, item))
        return items;
    for (std::size_t i = 0; i <= depth && host.Pop(item); ++i)
        items.push_back(item);
    return items;
}

// The banner the script chose: the built-in one, its own bitmap file, or none. False when its
// file cannot be read.
bool LoadBanner(const DownloadCommand& command, HBITMAP& banner)
{
    banner = nullptr;
    if (!command.banner)
        return true;
    if (command.bannerFile.empty()) {
        banner = LoadBuiltInBanner();
        return true;
    }
    banner = static_cast<HBITMAP>(
        LoadImageW(nullptr, command.bannerFile.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    return banner != nullptr;
}

WindowLook MakeLook(const DownloadCommand& command, HWND parent, HBITMAP banner)
{
    WindowLook look;
    look.caption = FirstOf(command.caption, WindowText(parent), IDS_DOWNLOAD_CAPTION);
    look.text = command.text;
    look.banner = banner;
    // The installer's own Cancel button speaks the installer's language.
    if (command.cancel)
        look.cancelText =
            FirstOf(command.cancelText, parent ? WindowText(GetDlgItem(parent, Nsis::CancelButtonId)) : L"",
                    IDS_CANCEL);
    return look;
}

std::wstring WaitForResult(DownloadSession& session)
{
    while (!session.WaitForEnd(PageRefreshInterval)) {
    }
    return DescribeSessionResult(session.GetResult());
}

// A session `started` before (a background one) is shown as it stands, not started again.
std::wstring RunSilently(DownloadSession& session, bool started)
{
    if (!started && !session.Start())
        return DescribeSessionResult(session.GetResult());
    return WaitForResult(session);
}

std::wstring PageText(const std::wstring& text, const ProgressFacts& facts)
{
    if (!text.empty())
        return FormatProgressText(text, facts);
    // The page's status is one line.
    std::wstring line = DefaultProgressText(facts);
    const std::wstring::size_type lineEnd = line.find(L'\n');
    return lineEnd == std::wstring::npos ? line : line.replace(lineEnd, 1, L", ");
}

std::wstring RunOnPage(DownloadSession& session, PageProgress& page, const std::wstring& text, bool started)
{
    if (!started && !session.Start())
        return DescribeSessionResult(session.GetResult());
    SpeedMeter speed;
    while (!session.WaitForEnd(PageRefreshInterval)) {
        const ProgressFacts facts = ReadProgress(session, speed);
        page.Show(PageText(text, facts), ProgressPercent(facts));
    }
    return DescribeSessionResult(session.GetResult());
}

std::wstring RunInPopup(DownloadSession& session, const DownloadCommand& command, HWND parent, bool started)
{
    HBITMAP banner = nullptr;
    if (!LoadBanner(command, banner))
        return ReasonBadBanner + command.bannerFile;
    RegisterProgressBarClass();
    DownloadWindow window(session, MakeLook(command, parent, banner), started);
    if (window.DoModal(parent) == -1)
        return ReasonNoWindow;
    return WaitForResult(session);
}

std::wstring RunDownloads(const DownloadCommand& command, DownloadSession& session, IPluginHost& host,
                          bool started = false)
{
    if (host.IsSilent() || command.mode == DisplayMode::Silent)
        return RunSilently(session, started);
    if (command.mode == DisplayMode::Page)
        if (std::unique_ptr<PageProgress> page = PageProgress::Find(host.GetParent()))
            return RunOnPage(session, *page, command.text, started);
    return RunInPopup(session, command, host.GetParent(), started);
}

// Without the C library's formatting, which would cost the DLL more than all of this.
std::wstring Decimal(unsigned number)
{
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
        number /= 10;
    } while (number);
    return digits;
}

std::wstring StartInBackground(const DownloadCommand& command, IPluginHost& host)
{
    Background* background = MakeBackground(host);
    if (!background)
        return ReasonBadArguments +
               std::wstring(L"/BACKGROUND needs an installer that keeps plug-ins loaded");
    const unsigned id = background->downloads.Start(command.requests, command.options);
    return id ? Decimal(id) : ReasonFailed;
}

// A decimal ID as Download /BACKGROUND gives them.
bool ReadId(const std::wstring& text, unsigned& id)
{
    if (text.empty() || text.size() > 9 || text[0] == L'0')
        return false;
    id = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        id = id * 10 + static_cast<unsigned>(c - L'0');
    }
    return true;
}

// The background session of the script's ID, or null with the refusal in `refusal`.
std::shared_ptr<DownloadSession> FindSession(const std::wstring& text, std::wstring& refusal, unsigned& id)
{
    Background* background = FindBackground();
    std::shared_ptr<DownloadSession> session;
    if (background && ReadId(text, id))
        session = background->downloads.Find(id);
    if (!session)
        refusal = ReasonBadArguments + (L"unknown ID " + text);
    return session;
}

// The session's status for Query: "Running" until its end, then its result.
std::wstring Status(DownloadSession& session)
{
    if (!session.WaitForEnd(0))
        return L"Running";
    return DescribeSessionResult(session.GetResult());
}

// The script's text with the session's figures and its status filled in; the status is put in
// last, so that its words are never read as placeholders.
std::wstring QueryText(const std::wstring& text, DownloadSession& session, SpeedMeter& speed)
{
    static const std::wstring StatusPlaceholder = L"@STATUS@";
    const ProgressFacts facts = ReadProgress(session, speed);
    const std::wstring status = Status(session);
    std::wstring filled;
    std::wstring::size_type from = 0;
    for (;;) {
        const std::wstring::size_type at = text.find(StatusPlaceholder, from);
        filled += FormatProgressText(text.substr(from, at == std::wstring::npos ? at : at - from), facts);
        if (at == std::wstring::npos)
            return filled;
        filled += status;
        from = at + StatusPlaceholder.size();
    }
}

// The bytes an answer may take to become at most `capacity` characters, in any code page (a
// character of four bytes at most, and a byte order mark).
std::size_t TextLimit(std::size_t capacity)
{
    return capacity * 4 + 4;
}

// The text of a complete answer, or why it is none the script can take.
std::wstring ReadAnswer(const DownloadEnd& end, UINT codePage, const IPluginHost& host, std::wstring& text)
{
    if (!codePage)
        codePage = CodePageOf(CharsetOf(end.contentType));
    if (!DecodeText(end.body, codePage ? codePage : CP_UTF8, text) || text.find(L'\0') != std::wstring::npos)
        return ReasonNotText;
    if (!host.Fits(text))
        return ReasonTooLarge;
    return ReasonOk;
}

std::wstring Get(const DownloadCommand& command, IPluginHost& host, std::wstring& text)
{
    DownloadSession session(command.requests, command.options);
    const std::wstring result = RunDownloads(command, session, host);
    if (result != ReasonOk)
        return result;
    return ReadAnswer(session.GetResult().end, command.codePage, host, text);
}

int DownloadWithoutWindow(const std::wstring& url, const std::wstring& path)
{
    const bool completed = PerformDownload(DownloadRequest{url, path}, nullptr);
    ReleaseProcessPool();
    return completed ? 1 : 0;
}

} // namespace

void RunHttpDownloadCommand(IPluginHost& host)
{
    std::wstring url, path;
    int result = 0;
    try {
        if (host.Pop(url) && host.Pop(path))
            result = host.IsSilent() ? DownloadWithoutWindow(url, path)
                                     : RunProgressDialog(url.c_str(), path.c_str(), host.GetParent());
    } catch (...) {
        result = 0;
    }
    host.Push(result ? Yes : No);
}

void RunShowErrorWindowCommand(IPluginHost& host)
{
    int result = 0;
    try {
        if (!host.IsSilent())
            result = RunErrorDialog(host.GetParent());
    } catch (...) {
        result = 0;
    }
    host.Push(result ? Yes : No);
}

void RunDownloadCommand(IPluginHost& host)
{
    std::wstring result;
    try {
        DownloadCommand command;
        result = ParseDownloadCommand(PopItems(host), command);
        if (result.empty() && command.background)
            result = StartInBackground(command, host);
        else if (result.empty()) {
            DownloadSession session(command.requests, command.options);
            result = RunDownloads(command, session, host);
        }
    } catch (...) {
        result = ReasonFailed;
    }
    host.Push(result);
}

void RunWaitCommand(IPluginHost& host)
{
    std::wstring result;
    try {
        DownloadCommand command;
        std::wstring text;
        unsigned id = 0;
        result = ParseWaitCommand(PopItems(host), command, text);
        std::shared_ptr<DownloadSession> session;
        if (result.empty())
            session = FindSession(text, result, id);
        if (session)
            result = session->WaitForEnd(0) ? DescribeSessionResult(session->GetResult())
                                            : RunDownloads(command, *session, host, true);
    } catch (...) {
        result = ReasonFailed;
    }
    host.Push(result);
}

void RunQueryCommand(IPluginHost& host)
{
    std::wstring result;
    try {
        std::wstring text, format;
        unsigned id = 0;
        if (!host.Pop(text))
            result = ReasonBadArguments + std::wstring(L"no ID");
        else if (!host.Pop(format))
            result = ReasonBadArguments + std::wstring(L"no TEXT");
        else if (std::shared_ptr<DownloadSession> session = FindSession(text, result, id))
            result = QueryText(format, *session, FindBackground()->speeds[id]);
    } catch (...) {
        result = ReasonFailed;
    }
    host.Push(result);
}

void RunCancelCommand(IPluginHost& host)
{
    std::wstring result;
    try {
        std::wstring text;
        unsigned id = 0;
        if (!host.Pop(text))
            result = ReasonBadArguments + std::wstring(L"no ID");
        else if (std::shared_ptr<DownloadSession> session = FindSession(text, result, id)) {
            // Once it returns, the download's partial files are gone.
            session->Cancel();
            WaitForResult(*session);
            result = ReasonOk;
        }
    } catch (...) {
        result = ReasonFailed;
    }
    host.Push(result);
}

void RunGetCommand(IPluginHost& host)
{
    std::wstring result, text;
    try {
        DownloadCommand command;
        result = ParseGetCommand(PopItems(host), command);
        command.options.textLimit = TextLimit(host.Capacity());
        if (result.empty())
            result = Get(command, host, text);
    } catch (...) {
        result = ReasonFailed;
    }
    if (result != ReasonOk)
        text.clear();
    host.Push(text);
    host.Push(result);
}

} // namespace corvane
