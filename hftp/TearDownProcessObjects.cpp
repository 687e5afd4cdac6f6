#include "hftp/TearDownProcessObjects.h"

#include "hftp/detail/ServerConnection.h"
#include "hftp/detail/ServicesManager.h"

#include <stdexcept>

namespace hftp {

// The pool is a client of the shared worker, which leaves its loop only when it has no
// clients left: the manager goes first. On the shared worker the teardown would wait for
// that worker's own end.
void TearDownProcessObjects()
{
    using namespace detail;
    if (ServicesManager::OnSharedWorker())
        throw std::logic_error("The process teardown cannot run on the shared worker");
    ServerConnection::CancelRequests();
    ServicesManager::Destroy();
    ServicesManager::SharedThreadPolicy::DestroyWorker();
    ServerConnection::AcceptRequests();
}

} // namespace hftp
