# Cross-compiles for Linux on 64-bit ARM with Debian's aarch64 compilers and multiarch libraries
# (the :arm64 -dev packages, in /usr/lib/aarch64-linux-gnu; headers shared in /usr/include).
#   cmake -S . -B build-arm64 \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
# Debian's JUCE is found through the build machine's package, whose juceaide runs here. Tests,
# gtest_discover_tests and the LV2 description helper run the built programs under qemu-user.

set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# GCC notes at every std::pair passed by value that its ABI for this target changed in GCC 10.1;
# everything here is built by one compiler.
set (CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Libraries and packages of the target only: the multiarch folders of the target, never the build
# machine's. Programs (pkg-config, patch, python) are the build machine's.
set (CMAKE_FIND_ROOT_PATH /)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files (and the architecture-independent ones).
unset (ENV{PKG_CONFIG_PATH})
unset (ENV{PKG_CONFIG_SYSROOT_DIR})
set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# These machines have no binfmt_misc entry for aarch64: the emulator is called by name. -L / finds
# the target's loader and libraries where multiarch put them.
set (CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L /)
