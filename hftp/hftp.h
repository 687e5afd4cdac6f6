#pragma once

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "hftp/IDataAccessor.h"
#include "hftp/IDownloadStatus.h"
#include "hftp/IObserver.h"
#include "hftp/IServerConnection.h"
#include "hftp/IService.h"
#include "hftp/IServiceFactory.h"
#include "hftp/ProxyInfo.h"
#include "hftp/ServiceFactory.h"
