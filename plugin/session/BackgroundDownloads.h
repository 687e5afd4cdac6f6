#pragma once

#include <map>
#include <memory>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "plugin/session/DownloadSession.h"
#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/DownloadRequest.h"

namespace corvane {

// The sessions that run while the script goes on, by the IDs the script got for them. An ended
// session stays, so that its result can be asked for again.
class BackgroundDownloads
{
public:
    // Starts a session without a window. Its ID (from 1 up), or 0 when no thread could be started.
    unsigned Start(const std::vector<DownloadRequest>& requests, const DownloadOptions& options);
    // The session of `id`; null for an ID no Start gave.
    std::shared_ptr<DownloadSession> Find(unsigned id) const;
    // Cancels every session still running (their partial files go) and waits for all threads.
    void EndAll();

private:
    mutable boost::mutex mutex;
    std::map<unsigned, std::shared_ptr<DownloadSession>> sessions;
    unsigned lastId = 0;
};

} // namespace corvane
