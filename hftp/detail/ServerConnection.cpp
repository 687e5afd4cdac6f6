#include "hftp/detail/ServerConnection.h"

#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/Observer.h"
#include "hftp/detail/PooledService.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/weak_ptr.hpp>
#include <memory>
#include <utility>
#include <vector>

namespace hftp {
namespace detail {

namespace {

// The requests sent so far whose observers still live: a request owns itself until its end,
// so only this list can reach one that never ends.
class Requests
{
public:
    // False while closed: the request must not start. Otherwise the request is on its way
    // until Arrived.
    bool Add(const boost::weak_ptr<Observer>& observer)
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (closed)
            return false;
        if (observers.size() >= pruneAt)
            Prune();
        observers.push_back(observer);
        ++onTheirWay;
        return true;
    }

    // The request holds its service, or could not get one.
    void Arrived()
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (--onTheirWay == 0)
            allArrived.notify_all();
    }

    // Closes the list and hands over every request in it, once those on their way hold their
    // services: one handed over without would reach the pool after the teardown.
    std::vector<boost::shared_ptr<Observer>> Close()
    {
        std::vector<boost::shared_ptr<Observer>> live;
        boost::unique_lock<boost::mutex> lock(mutex);
        closed = true;
        while (onTheirWay > 0)
            allArrived.wait(lock);
        for (const boost::weak_ptr<Observer>& observer : observers)
            if (const boost::shared_ptr<Observer> strong = observer.lock())
                live.push_back(strong);
        observers.clear();
        return live;
    }

    void Open()
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        closed = false;
    }

private:
    // Ended requests leave in bulk, when the list has doubled since the last time.
    void Prune()
    {
        observers.erase(
            std::remove_if(observers.begin(), observers.end(),
                           [](const boost::weak_ptr<Observer>& observer) { return observer.expired(); }),
            observers.end());
        pruneAt = std::max<std::size_t>(MinimumPrune, 2 * observers.size());
    }

    static constexpr std::size_t MinimumPrune = 64;

    boost::mutex mutex;
    boost::condition_variable allArrived;
    std::vector<boost::weak_ptr<Observer>> observers;
    std::size_t pruneAt = MinimumPrune;
    std::size_t onTheirWay = 0;
    bool closed = false;
};

// Marks the request arrived however its building ends.
class OnItsWay : private boost::noncopyable
{
public:
    explicit OnItsWay(Requests& requests) : requests(requests) {}
    ~OnItsWay() { requests.Arrived(); }

private:
    Requests& requests;
};

Requests& RunningRequests()
{
    static Requests requests;
    return requests;
}

} // namespace

void ServerConnection::SendRequest(int requestId, const std::string& url, const std::string& body,
                                   ResponseCallback callback)
{
    const boost::shared_ptr<Observer> observer = boost::make_shared<Observer>(requestId, callback);
    if (!RunningRequests().Add(observer)) {
        callback(requestId, Cancelled, std::string());
        return;
    }
    const OnItsWay arrival(RunningRequests());
    std::unique_ptr<IService> service(
        new PooledService(url, body, observer, ProxyInfo(), std::string(), std::string(), 0));
    observer->SetService(std::move(service));
}

// Closed first, so that a request sent from a Cancelled answer ends at once instead of
// running past the teardown. A request sent meanwhile from another thread is waited for: it
// needs the shared worker, not the caller.
void ServerConnection::CancelRequests()
{
    for (const boost::shared_ptr<Observer>& observer : RunningRequests().Close())
        observer->TakeService().reset();
}

void ServerConnection::AcceptRequests()
{
    RunningRequests().Open();
}

} // namespace detail
} // namespace hftp
