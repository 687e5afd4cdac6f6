/*
 * Creates a shell shortcut file through COM. A shell-link object is created, its file-persistence
 * interface obtained, and then the target, working directory and description are set before the
 * link is saved; a failure at any step answers false.
 */
#include "tools/SystemTools.h"

#include "tools/FilePaths.h"
#include "tools/detail/ComPtr.h"

#include <shlobj.h>

namespace Tools {
namespace SystemTools {

bool CreateShortcut(const std::wstring& linkPath, const std::wstring& targetPath,
                    const std::wstring& description)
{
    detail::ComPtr<IShellLinkW> link;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.ReceiveVoid())))
        return false;
    detail::ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.ReceiveVoid())))
        return false;
    // The && chain stops at the first failing call, so a failed setter skips Save and no link file
    // is written.
    return SUCCEEDED(link->SetPath(targetPath.c_str())) &&
           SUCCEEDED(link->SetWorkingDirectory(FileTools::GetDirectoryName(targetPath).c_str())) &&
           SUCCEEDED(link->SetDescription(description.c_str())) &&
           SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

} // namespace SystemTools
} // namespace Tools
