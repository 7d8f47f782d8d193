// Counts the heap allocations the loaded plug-in's module makes on the calling thread.
//
// On Windows the plug-in carries its own C++ runtime, so the test program's operator new never
// sees its allocations (on Linux the program exports its own). Every allocation the module makes
// still goes through its import table to the C runtime's and the system's heap functions: those
// entries are pointed at counting functions that pass each call on.

#include "AllocationCounter.h"
#include "HostedPlugins.h"

#include <windows.h>

#include <cstring>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void count()
{
    if (counting)
        ++allocations;
}

using Malloc = void* (__cdecl*) (size_t);
using Calloc = void* (__cdecl*) (size_t, size_t);
using Realloc = void* (__cdecl*) (void*, size_t);
using AlignedMalloc = void* (__cdecl*) (size_t, size_t);
using AlignedRealloc = void* (__cdecl*) (void*, size_t, size_t);
using StrDup = char* (__cdecl*) (const char*);
using WcsDup = wchar_t* (__cdecl*) (const wchar_t*);
using HeapAllocFn = LPVOID (WINAPI*) (HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID (WINAPI*) (HANDLE, DWORD, LPVOID, SIZE_T);

Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
AlignedMalloc realAlignedMalloc;
AlignedRealloc realAlignedRealloc;
StrDup realStrDup;
WcsDup realWcsDup;
HeapAllocFn realHeapAlloc;
HeapReAllocFn realHeapReAlloc;

void* __cdecl countedMalloc (size_t n) { count(); return realMalloc (n); }
void* __cdecl countedCalloc (size_t n, size_t s) { count(); return realCalloc (n, s); }
void* __cdecl countedRealloc (void* p, size_t n) { count(); return realRealloc (p, n); }
void* __cdecl countedAlignedMalloc (size_t n, size_t a) { count(); return realAlignedMalloc (n, a); }
void* __cdecl countedAlignedRealloc (void* p, size_t n, size_t a) { count(); return realAlignedRealloc (p, n, a); }
char* __cdecl countedStrDup (const char* s) { count(); return realStrDup (s); }
wchar_t* __cdecl countedWcsDup (const wchar_t* s) { count(); return realWcsDup (s); }
LPVOID WINAPI countedHeapAlloc (HANDLE h, DWORD f, SIZE_T n) { count(); return realHeapAlloc (h, f, n); }
LPVOID WINAPI countedHeapReAlloc (HANDLE h, DWORD f, LPVOID p, SIZE_T n) { count(); return realHeapReAlloc (h, f, p, n); }

struct Hook
{
    const char* name;
    void* counted;
    void** real;
};

const Hook hooks[] = {
    { "malloc", (void*) &countedMalloc, (void**) &realMalloc },
    { "calloc", (void*) &countedCalloc, (void**) &realCalloc },
    { "realloc", (void*) &countedRealloc, (void**) &realRealloc },
    { "_aligned_malloc", (void*) &countedAlignedMalloc, (void**) &realAlignedMalloc },
    { "_aligned_realloc", (void*) &countedAlignedRealloc, (void**) &realAlignedRealloc },
    { "_strdup", (void*) &countedStrDup, (void**) &realStrDup },
    { "_wcsdup", (void*) &countedWcsDup, (void**) &realWcsDup },
    { "HeapAlloc", (void*) &countedHeapAlloc, (void**) &realHeapAlloc },
    { "HeapReAlloc", (void*) &countedHeapReAlloc, (void**) &realHeapReAlloc },
};

/** Points the module's import entries for the heap functions at the counting ones (once: an
    entry that already counts is left alone). */
void hookImports (HMODULE module)
{
    auto* base = reinterpret_cast<BYTE*> (module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];

    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); d->Name != 0; ++d)
    {
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*> (base + d->FirstThunk);

        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;

            const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData)->Name;

            for (const auto& hook : hooks)
            {
                if (std::strcmp (name, hook.name) != 0 || slots->u1.Function == (ULONG_PTR) hook.counted)
                    continue;

                if (*hook.real == nullptr)
                    *hook.real = (void*) slots->u1.Function;

                DWORD protection = 0;
                VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), PAGE_READWRITE, &protection);
                slots->u1.Function = (ULONG_PTR) hook.counted;
                VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), protection, &protection);
            }
        }
    }
}
} // namespace

namespace testsupport
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    const auto binary = hosted::vst3Binary (hosted::vst3Bundle()).getFullPathName();
    if (auto module = GetModuleHandleW (binary.toWideCharPointer()))
        hookImports (module);

    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }

std::size_t ScopedAllocationCounter::count() const { return allocations; }
} // namespace testsupport
