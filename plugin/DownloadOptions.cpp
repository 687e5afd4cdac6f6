#include "plugin/DownloadOptions.h"

DownloadOptions CommandDefaults()
{
    DownloadOptions options;
    options.proxyUse = ProxyUse::System;
    return options;
}
