#include "plugin/session/BackgroundDownloads.h"

#include <boost/thread/locks.hpp>

namespace corvane {

unsigned BackgroundDownloads::Start(const std::vector<DownloadRequest>& requests,
                                    const DownloadOptions& options)
{
    std::shared_ptr<DownloadSession> session(new DownloadSession(requests, options));
    if (!session->Start())
        return 0;
    boost::lock_guard<boost::mutex> lock(mutex);
    sessions[++lastId] = session;
    return lastId;
}

std::shared_ptr<DownloadSession> BackgroundDownloads::Find(unsigned id) const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    const auto found = sessions.find(id);
    return found == sessions.end() ? nullptr : found->second;
}

void BackgroundDownloads::EndAll()
{
    std::map<unsigned, std::shared_ptr<DownloadSession>> ending;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        ending.swap(sessions);
    }
    // All are told first, so that they end side by side; each destructor then waits for its own.
    for (auto& entry : ending)
        entry.second->Cancel();
    // A command on another thread may still hold a session: its end is waited for here all the same.
    for (auto& entry : ending)
        while (!entry.second->WaitForEnd(1000)) {
        }
    ending.clear();
}

} // namespace corvane
