/*
 * Test doubles for the active-object tests. A Probe's constructor, destructor and members leave
 * thread ids and text entries in a Record; a Refusal selects a constructor that throws. Record
 * guards every field with one mutex because the Probe writes it on the worker while the test reads
 * it on its own thread. A Probe holds only a reference to its Record, so the Record must outlive
 * it.
 */
#pragma once

#include "aotl/detail/Platform.h"
#include "tests/aotl/Latch.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace aotltest {

typedef AOTL::detail::Platform::ThreadId ThreadId;

inline ThreadId CurrentThread()
{
    return AOTL::detail::Platform::CurrentThreadId();
}

// What happened to a Probe, readable from any thread.
class Record
{
public:
    void Add(const std::string& entry)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        entries.push_back(entry);
    }

    std::vector<std::string> Entries()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return entries;
    }

    void SetConstructedOn(ThreadId id)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        constructedOn = id;
    }

    void SetDestroyedOn(ThreadId id)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        destroyedOn = id;
    }

    ThreadId ConstructedOn()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return constructedOn;
    }

    ThreadId DestroyedOn()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return destroyedOn;
    }

private:
    boost::mutex mutex;
    std::vector<std::string> entries;
    // Zero means not yet set; tests check for nonzero to see that a constructor ran.
    ThreadId constructedOn = 0;
    ThreadId destroyedOn = 0;
};

struct Refusal
{
    bool standard;
};

// The object an active object owns in these tests.
class Probe
{
public:
    // constructions is counted up on the worker: the creator sees it only if it was passed by
    // reference.
    Probe(Record& record, int& constructions) : record(record)
    {
        ++constructions;
        record.SetConstructedOn(CurrentThread());
    }

    // Throws std::runtime_error when standard is set and an int otherwise, covering both kinds of
    // error out of construction; the record is never written.
    Probe(Record& record, const Refusal& refusal) : record(record)
    {
        if (refusal.standard)
            throw std::runtime_error("refused");
        throw 1;
    }

    ~Probe()
    {
        record.SetDestroyedOn(CurrentThread());
        record.Add("destroyed");
    }

    // The address of a member, so equal results mean the same Probe.
    void* Handle() { return &handle; }

    int Add(int a, int b) { return a + b; }

    ThreadId Thread() { return CurrentThread(); }

    void Note(const std::string& entry) { record.Add(entry); }

    void Fail(const std::string& text) { throw std::runtime_error(text); }

    void FailOddly() { throw 5; }

    // Signals entered, then holds the worker until release opens. The note is written only
    // afterwards, marking when the job finished.
    void Block(Latch& entered, Latch& release)
    {
        entered.CountDown();
        release.Wait();
        record.Add("block ends");
    }

private:
    Record& record;
    int handle = 0;
};

} // namespace aotltest
