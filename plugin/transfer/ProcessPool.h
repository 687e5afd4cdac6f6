#pragma once

namespace corvane {

// The transfer library's process-wide objects (worker, pool, their threads) end after each
// command, unless downloads that outlive a command keep them until the last of those has ended.

// From now on ReleaseProcessPool leaves the objects alive.
void KeepProcessPool();
// Ends the objects unless they are kept. Call it once every pooled service has been released,
// never from a transfer's own thread.
void ReleaseProcessPool();
// Drops the keep and ends the objects; for when every download has ended.
void EndProcessPool();

} // namespace corvane
