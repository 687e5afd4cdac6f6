/*
 * Builds the options a command starts from: defaults with three retries.
 */
#include "plugin/DownloadOptions.h"

DownloadOptions CommandDefaults()
{
    DownloadOptions options;
    options.retries = 3;
    return options;
}
