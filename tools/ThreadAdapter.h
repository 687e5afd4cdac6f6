#pragma once

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/thread/thread.hpp>
#include <string>

namespace Tools {
namespace ThreadAdapter {

// An operating-system thread together with the action that asks its body to finish.
// The destructor neither stops nor joins: an unjoined thread is detached and runs to
// the end of its body by itself.
class Thread : private boost::noncopyable
{
public:
    typedef boost::function<void()> Action;

    // Starts the thread at once; throws boost::thread_resource_error when it cannot.
    Thread(const Action& body, const Action& stopAction, const std::string& name);
    ~Thread();

    // Runs the stop action on the calling thread.
    void Stop();
    // Waits for the body to return; a second call returns at once.
    void Join();

private:
    boost::thread thread;
    Action stopAction;
};

} // namespace ThreadAdapter
} // namespace Tools
