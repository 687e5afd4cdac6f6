#pragma once

#include <boost/noncopyable.hpp>
#include <cstddef>
#include <new>
#include <utility>

namespace AOTL {
namespace detail {

// A first-in-first-out queue of jobs in linked chunks. A chunk emptied by Pop is kept for later
// Pushes (up to a few), so a queue that is drained as fast as it fills allocates nothing, and a
// backlog grows without moving the jobs already queued. Swap hands the whole content, spare
// chunks included, to another queue in constant time.
template <class Job>
class JobQueue : private boost::noncopyable
{
public:
    JobQueue() : head(0), tail(0), spare(0), spareCount(0) {}

    ~JobQueue()
    {
        while (!Empty())
            Pop();
        while (spare) {
            Chunk* const next = spare->next;
            delete spare;
            spare = next;
        }
    }

    bool Empty() const { return !head; }

    void Push(Job&& job)
    {
        if (!tail || tail->end == chunkJobs)
            Append(TakeChunk());
        new (tail->At(tail->end)) Job(std::move(job));
        ++tail->end;
    }

    // The front job, moved out of the queue. Call only when not empty.
    Job Pop()
    {
        Job& front = *head->At(head->begin);
        Job job(std::move(front));
        front.~Job();
        if (++head->begin == head->end)
            ReleaseHead();
        return job;
    }

    void Swap(JobQueue& other)
    {
        std::swap(head, other.head);
        std::swap(tail, other.tail);
        std::swap(spare, other.spare);
        std::swap(spareCount, other.spareCount);
    }

private:
    // Small chunks stay within the allocator's per-thread caches; the kept ones cover a backlog
    // of a few thousand jobs.
    static const std::size_t chunkJobs = 8;
    static const std::size_t keptChunks = 512;

    struct Chunk
    {
        Job* At(std::size_t index) { return reinterpret_cast<Job*>(storage) + index; }

        Chunk* next = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        alignas(Job) unsigned char storage[chunkJobs * sizeof(Job)];
    };

    Chunk* TakeChunk()
    {
        if (!spare)
            return new Chunk;
        Chunk* const chunk = spare;
        spare = chunk->next;
        --spareCount;
        chunk->next = 0;
        chunk->begin = 0;
        chunk->end = 0;
        return chunk;
    }

    void Append(Chunk* chunk)
    {
        if (tail)
            tail->next = chunk;
        else
            head = chunk;
        tail = chunk;
    }

    // The emptied front chunk becomes a spare, or is freed when enough are kept.
    void ReleaseHead()
    {
        Chunk* const chunk = head;
        head = chunk->next;
        if (!head)
            tail = 0;
        if (spareCount == keptChunks) {
            delete chunk;
            return;
        }
        chunk->next = spare;
        spare = chunk;
        ++spareCount;
    }

    Chunk* head;
    Chunk* tail;
    Chunk* spare;
    std::size_t spareCount;
};

} // namespace detail
} // namespace AOTL
