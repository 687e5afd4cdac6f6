#include "plugin/DownloadOptions.h"

DownloadOptions CommandDefaults()
{
    return DownloadOptions();
}
