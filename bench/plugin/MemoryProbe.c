/* MemoryProbe.dll, the memory soak's gauge: the bytes in use on every heap of the process. It is
   C, without the C++ runtime's own allocations, and stays loaded once called (System::Call
   without u), so that it leaves nothing of its own in what it measures. */
#include <windows.h>

__declspec(dllexport) unsigned long long __cdecl HeapInUse(void)
{
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    unsigned long long inUse = 0;
    DWORD i;
    for (i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry;
        ZeroMemory(&entry, sizeof entry);
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                inUse += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return inUse;
}
