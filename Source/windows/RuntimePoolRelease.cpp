// The Windows module carries a copy of the C++ runtime of its own (it is linked statically), and
// that copy takes its emergency exception pool from the heap when the module is loaded (about
// 73 KB, for throwing when memory has run out) and never gives it back. A host that loads and
// frees the module again and again, as plug-in scanners and sandboxes do, would lose it every
// round. It is given back as the module is torn down (FreeLibrary, or the end of the process, when
// no other thread is left), after the module's other static objects are gone: no exception is
// thrown from here on.
//
// On Linux the module shares the system's C++ runtime, whose pool lives as long as the process.

#include <cstddef> // names the C++ runtime (__GLIBCXX__)

#if defined(_WIN32) && defined(__GLIBCXX__)

namespace __gnu_cxx
{
void __freeres() noexcept; // the runtime's own release of the pool, made for leak checkers
}

namespace
{
struct RuntimePoolRelease
{
    ~RuntimePoolRelease() { __gnu_cxx::__freeres(); }
};

// Made before the module's other static objects, so destroyed after them.
__attribute__ ((init_priority (101))) RuntimePoolRelease runtimePoolRelease;
} // namespace

#endif
