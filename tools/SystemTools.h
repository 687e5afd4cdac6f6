#pragma once

#include "tools/SystemToolsErrors.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Tools {
namespace SystemTools {

// Whether the system reports a working network and an internet connection.
bool IsNetworkAvailable();

// Splits by the usual Windows quoting rules, with only the space as separator.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text);

#ifdef _WIN32

// "major.minor.build", the edition from Vista on, and " (Compatibility mode)" when the
// reported version is not the real one.
std::wstring GetOsVersionName();
// "major.minor" of the service pack, empty on failure.
std::wstring GetServicePackVersion();
// The running version equals major.minor, or, with atLeast, is not older than it.
bool CheckOsVersion(unsigned major, unsigned minor, bool atLeast);
bool IsVistaOrLater();
bool IsWindows7();
bool IsWindows7OrLater();
// The same questions asked through VerifyVersionInfoW, which compatibility settings do
// not disguise.
bool VerifyOsVersionAtLeast(unsigned major, unsigned minor);
bool VerifyVistaOrLater();
bool VerifyWindows7OrLater();
bool IsCompatibilityMode();
bool GetProductType(DWORD& productType);
// A 32-bit process on 64-bit Windows.
bool IsWow64();
DWORD GetProcessorCount();
bool IsGuiThread();

// "en-US"; empty on failure.
std::wstring GetSystemLocaleCode();
// "English_United States.1252"; empty on failure.
std::wstring GetSystemLocaleName();
// The browser's accepted languages (at most 129 characters), empty when absent.
std::wstring GetBrowserAcceptLanguage();
std::wstring GetCurrentUserName();
// The last sub-authority of the process user's identifier, in decimal.
std::wstring GetUserRid();
// Without creating the folder; empty on failure.
std::wstring GetSpecialFolderPath(int folder);
std::wstring GetDesktopDirectory();
std::wstring GetTempDirectory();
std::wstring GetSystemDirectoryPath();
// The executable's path; 0 or the error code.
DWORD GetModulePath(std::wstring& path);
// The executable's drive and directory, with the trailing separator; empty on failure.
void GetModuleDirectory(std::wstring& directory);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", empty on failure.
std::wstring CreateGuidString();
// directory\prefix followed by the current second and millisecond in hexadecimal, the
// millisecond counted on until the name is free. The name may exceed 260 characters.
// Empty when all 65536 variants exist.
std::wstring MakeUniqueFileName(const std::wstring& directory, const std::wstring& prefix);
// The system's message for the code, empty when there is none.
std::wstring GetSystemErrorText(DWORD code);

// COM must be initialised on the calling thread.
bool CreateShortcut(const std::wstring& linkPath, const std::wstring& targetPath,
                    const std::wstring& description);

// Programs started at logon: values under HKCU\Software\Microsoft\Windows\CurrentVersion\Run.
// A missing value reads as empty.
bool IsAutostartEntry(const std::wstring& name, const std::wstring& text);
bool SetAutostartEntry(const std::wstring& name, const std::wstring& text);
bool RemoveAutostartEntry(const std::wstring& name);

// Ids of the processes whose executable name is one of the two, ignoring case.
void FindProcesses(const std::wstring& nameA, const std::wstring& nameB, std::vector<DWORD>& ids);
void TerminateProcessById(DWORD id);
// Starts "program" arguments; with wait, returns once the process has ended.
bool RunProcess(const std::wstring& program, const std::wstring& arguments, bool wait, bool hidden,
                const std::wstring& directory);
// Level 1 medium, 2 high, anything else low; with normal-user rights from Vista on.
bool RunWithIntegrityLevel(const std::wstring& program, int level, const std::wstring& arguments, bool wait,
                           bool hidden, const std::wstring& directory);
bool RunCommand(const std::wstring& command, const std::wstring& arguments, bool wait, bool hidden);
void RunElevated(const std::wstring& program, const std::wstring& arguments, bool wait);

// The media player's version text; COM must be initialised. Throws SystemError.
std::wstring GetMediaPlayerVersion();

#endif

} // namespace SystemTools
} // namespace Tools
