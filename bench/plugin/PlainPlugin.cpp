// PlainPlugin.dll, the reference of the memory soak: the plainest plug-in command that downloads
// with libcurl. libcurl is started when the DLL loads and cleaned up when it unloads (NSIS loads
// and unloads a plug-in around every command), and each call runs its transfer on a thread of
// its own, as the plug-in does. `PlainPlugin::Download [/SILENT] URL FILE /END` pushes OK or the
// libcurl error's number.
#include <windows.h>

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace {

struct StackItem
{
    StackItem* next;
    wchar_t text[1];
};

std::wstring Pop(StackItem** top)
{
    if (!top || !*top)
        return std::wstring();
    StackItem* item = *top;
    std::wstring text = item->text;
    *top = item->next;
    GlobalFree(item);
    return text;
}

void Push(StackItem** top, int size, const std::wstring& text)
{
    StackItem* item = static_cast<StackItem*>(GlobalAlloc(GPTR, sizeof(StackItem) + size * sizeof(wchar_t)));
    lstrcpynW(item->text, text.c_str(), size);
    item->next = *top;
    *top = item;
}

std::string Narrow(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(size > 0 ? size - 1 : 0);
    return narrow;
}

struct Transfer
{
    std::string url;
    std::wstring path;
    CURLcode result;
};

size_t Write(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

DWORD WINAPI Run(void* argument)
{
    Transfer& transfer = *static_cast<Transfer*>(argument);
    std::FILE* file = _wfopen(transfer.path.c_str(), L"wb");
    if (!file) {
        transfer.result = CURLE_WRITE_ERROR;
        return 0;
    }
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    transfer.result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    std::fclose(file);
    return 0;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        curl_global_init(CURL_GLOBAL_ALL);
    else if (reason == DLL_PROCESS_DETACH)
        curl_global_cleanup();
    return TRUE;
}

extern "C" __declspec(dllexport) void __cdecl Download(HWND, int size, wchar_t*, StackItem** top, void*)
{
    std::wstring item = Pop(top);
    if (lstrcmpiW(item.c_str(), L"/SILENT") == 0)
        item = Pop(top);
    Transfer transfer = {Narrow(item), Pop(top), CURLE_OK};
    Pop(top); // "/END"
    HANDLE thread = CreateThread(nullptr, 0, &Run, &transfer, 0, nullptr);
    if (!thread) {
        Push(top, size, L"Cannot start the download");
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    Push(top, size, transfer.result == CURLE_OK ? std::wstring(L"OK") : std::to_wstring(transfer.result));
}
