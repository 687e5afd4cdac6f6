#pragma once

#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileToolsErrors.h"

#ifdef _WIN32
#include "tools/CdaHeader.h"
#include "tools/FileSystem.h"
#include "tools/TextFiles.h"
#endif
