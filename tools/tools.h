#pragma once

#include "tools/ThreadAdapter.h"
