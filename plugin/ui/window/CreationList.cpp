/*
 * Keeps a list of entries, each pairing a thread with a dialog object, behind one critical
 * section. Add pushes the calling thread's entry to the front. Take gives the calling thread its
 * first entry and erases it. Remove drops every entry for a given dialog. Because Add pushes to
 * the front, Take always returns a thread's latest entry, so nested creations on one thread unwind
 * in reverse order.
 */
#include "plugin/ui/window/CreationList.h"

#include <new>

namespace corvane {

namespace Window {

class CreationList::Lock
{
public:
    explicit Lock(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
    ~Lock() { LeaveCriticalSection(&section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& section;
};

CreationList::CreationList()
{
    InitializeCriticalSection(&section);
}

CreationList::~CreationList()
{
    DeleteCriticalSection(&section);
}

bool CreationList::Add(DialogImpl* dialog)
{
    Lock lock(section);
    try {
        // push_front may throw std::bad_alloc; catching it turns an allocation failure into a
        // false return and leaves the list as it was.
        entries.push_front(Entry{GetCurrentThreadId(), dialog});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

DialogImpl* CreationList::Take()
{
    Lock lock(section);
    const DWORD threadId = GetCurrentThreadId();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->threadId != threadId)
            continue;
        DialogImpl* dialog = entry->dialog;
        entries.erase(entry);
        return dialog;
    }
    return nullptr;
}

void CreationList::Remove(DialogImpl* dialog)
{
    Lock lock(section);
    // Entries are matched by dialog, not by thread, so this also clears an entry left behind when
    // no window ever took it.
    entries.remove_if([dialog](const Entry& entry) { return entry.dialog == dialog; });
}

} // namespace Window

} // namespace corvane
