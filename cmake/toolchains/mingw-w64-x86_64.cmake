# Cross-compiles for Windows x86-64 with Debian's mingw-w64 (the posix-threads compilers).
#   cmake -S . -B build-windows/corvane \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DCORVANE_WINDOWS_SYSROOT=$PWD/build-windows/sysroot
# Target libraries come from Debian's mingw packages (/usr/x86_64-w64-mingw32) and from
# CORVANE_WINDOWS_SYSROOT, the folder tools/windows/deps.sh fills. Host packages such as Debian's
# JUCE are found through their <Name>_DIR (JUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5).
# Tests and gtest_discover_tests run the built programs under Wine.

set (CMAKE_SYSTEM_NAME Windows)
# JUCE names the VST3 folder (Contents/x86_64-win) from the pointer size, not from this.
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if (NOT CORVANE_WINDOWS_SYSROOT AND DEFINED ENV{CORVANE_WINDOWS_SYSROOT})
    set (CORVANE_WINDOWS_SYSROOT "$ENV{CORVANE_WINDOWS_SYSROOT}")
endif ()
# try_compile projects read this file again: hand them the sysroot too.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_WINDOWS_SYSROOT)

set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVANE_WINDOWS_SYSROOT})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives, never the import libraries of DLLs (libz.dll.a beside libz.a).
set (ZLIB_USE_STATIC_LIBS ON)

# pkg-config reads the target's .pc files only (they hold absolute paths, so no sysroot prefix).
unset (ENV{PKG_CONFIG_PATH})
unset (ENV{PKG_CONFIG_SYSROOT_DIR})
if (CORVANE_WINDOWS_SYSROOT)
    set (ENV{PKG_CONFIG_LIBDIR} "${CORVANE_WINDOWS_SYSROOT}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
else ()
    set (ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")
endif ()

# GCC cannot realign the stack on Windows x64, which promises 16 bytes, so a 32-byte vmovaps
# to a stack slot faults. Debian's GCC already writes unaligned moves; this makes the assembler
# encode every aligned vector move as unaligned too (inline assembly, other compilers' output).
set (CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set (CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# A fully static runtime: with -static-libstdc++ -static-libgcc alone, g++'s own -lpthread still
# imports libwinpthread-1.dll. The import tables name Windows system DLLs only.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Debian 12 keeps Wine's 64-bit loader off PATH.
set (CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
