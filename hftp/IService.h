#pragma once

namespace hftp {

// A running transfer. Releasing the last reference ends it and returns once the service is
// gone, and with it the service's reference to the observer, except where said below.
//
// Pooled: a transfer still running is aborted, and the observer hears Cancelled before the
// release returns. Released from inside an observer call or a server answer, which run on the
// worker shared by the pooled services, the observer hears Cancelled at once and nothing after,
// while the service, and its reference to the observer, go as soon as the pool's current step
// is over.
//
// Loner: the release waits until the transfer has ended by itself; the observer hears its
// normal end. Two releases do not wait: from one of the loner's own observer calls, and from
// the shared worker (a pooled service's observer call or a server answer), where waiting would
// hold up every pooled transfer, or never end when the loner's observer needs that worker. The
// transfer is then cancelled: the observer hears Cancelled, unless it has heard the end, once
// and nothing after, within about a second; the loner's own thread then lets go of the service
// and of the observer, and ends.
class IService
{
public:
    virtual ~IService() {}

    // Returns once the transfer has ended where the service runs it on a thread of its own
    // (at once from its own observer calls); does nothing otherwise. On the shared worker it
    // holds up every pooled transfer until the loner's end.
    virtual void Wait() {}
};

} // namespace hftp
