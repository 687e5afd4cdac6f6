#pragma once

namespace hftp {

// Ends the transfer library's process-wide objects, in this order: the requests of server
// connections still running (each callback gets Cancelled), the services manager (its
// ticking thread ends and the curl pool is disposed of), then the shared worker (its thread
// ends). Afterwards no thread of the library is left and the next pooled service creates
// fresh ones. Requests sent during the teardown end Cancelled at once; one that another thread
// was sending when it began is waited for and then cancelled. Call it once every pooled service
// has been released, never from a transfer's own thread; on the shared worker it throws
// std::logic_error and changes nothing.
void TearDownProcessObjects();

} // namespace hftp
