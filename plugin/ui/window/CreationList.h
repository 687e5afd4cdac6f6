#pragma once

#include <windows.h>

#include <list>

namespace corvane {

namespace Window {

class DialogImpl;

// Dialog objects whose windows are being created, one list for all threads, guarded by a
// critical section. The first message a new dialog window receives takes its thread's entry
// and so finds the object to bind to.
class CreationList
{
public:
    CreationList();
    ~CreationList();
    CreationList(const CreationList&) = delete;
    CreationList& operator=(const CreationList&) = delete;

    // False when the entry cannot be allocated.
    bool Add(DialogImpl* dialog);
    // The calling thread's most recent entry, removed from the list; null when there is none.
    DialogImpl* Take();
    // Removes the dialog's entry if no window has taken it.
    void Remove(DialogImpl* dialog);

private:
    struct Entry
    {
        DWORD threadId;
        DialogImpl* dialog;
    };

    class Lock;

    CRITICAL_SECTION section;
    std::list<Entry> entries;
};

} // namespace Window

} // namespace corvane
