#pragma once

#include "aotl/DefaultWorkerThreadPolicy.h"
#include "aotl/OwnThread.h"
#include "aotl/SharedThread.h"
#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/ActiveObject.h"
#include "aotl/detail/HlpCall.h"
#include "aotl/detail/SyncResult.h"
#include "aotl/detail/WorkerThread.h"
#include "aotl/disposed_exception.h"
