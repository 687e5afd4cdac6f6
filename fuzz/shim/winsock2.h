// The one socket error the plug-in's reasons name, for the native fuzz build (see windows.h).
#pragma once

#include "windows.h"

#define WSAECONNREFUSED 10061L
