#include "hftp/detail/TearDownProcessObjects.h"

#include "hftp/detail/ServerConnection.h"
#include "hftp/detail/ServicesManager.h"

namespace hftp {
namespace detail {

// The pool is a client of the shared worker, which leaves its loop only when it has no
// clients left: the manager goes first.
void TearDownProcessObjects()
{
    ServerConnection::CancelRequests();
    ServicesManager::Destroy();
    ServicesManager::SharedThreadPolicy::DestroyWorker();
}

} // namespace detail
} // namespace hftp
