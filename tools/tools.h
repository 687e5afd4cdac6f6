#pragma once

#include "tools/BaseException.h"
#include "tools/FileTools.h"
#include "tools/StringTools.h"
#include "tools/SystemTools.h"
#include "tools/ThreadAdapter.h"
#include "tools/htl/HandlePolicy.h"
#include "tools/htl/HoldPolicy.h"

#ifdef _WIN32
#include "tools/WMVersionExtractor.h"
#include "tools/htl/Holders.h"
#endif
