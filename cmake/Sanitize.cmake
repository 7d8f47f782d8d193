# CORVANE_SANITIZE builds every target of the project with the given sanitizers, as -fsanitize
# takes them (for example address,undefined): the plug-in formats, the tools, the tests and the
# LV2 description helper, which loads the LV2 binary while building. Empty, the build is unchanged.
#
# AddressSanitizer stops at its first report. UndefinedBehaviorSanitizer's checks stay recoverable,
# because its suppression file only applies to recoverable checks; tools/sanitize.sh runs with
# halt_on_error=1, so any report it does not suppress still ends the program with a failure.

set (CORVANE_SANITIZE "" CACHE STRING
     "Sanitizers to build everything with, as -fsanitize takes them (e.g. address,undefined); empty for none")

if (CORVANE_SANITIZE)
    message (STATUS "Building with -fsanitize=${CORVANE_SANITIZE}")
    add_compile_options (-fsanitize=${CORVANE_SANITIZE} -fno-omit-frame-pointer)
    add_link_options (-fsanitize=${CORVANE_SANITIZE})
endif()

# The AddressSanitizer runtime, which a program that is not instrumented (Debian's lv2file) must
# load first before it can load an instrumented plug-in. Empty unless AddressSanitizer is in use.
set (CORVANE_ASAN_RUNTIME "")
string (REPLACE "," ";" _sanitizers "${CORVANE_SANITIZE}")
if ("address" IN_LIST _sanitizers)
    execute_process (COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libasan.so
                     OUTPUT_VARIABLE CORVANE_ASAN_RUNTIME
                     OUTPUT_STRIP_TRAILING_WHITESPACE)
    if (NOT IS_ABSOLUTE "${CORVANE_ASAN_RUNTIME}" OR NOT EXISTS "${CORVANE_ASAN_RUNTIME}")
        message (FATAL_ERROR "The compiler does not know where its AddressSanitizer runtime is "
                             "(-print-file-name=libasan.so gave '${CORVANE_ASAN_RUNTIME}')")
    endif()
endif()

# CORVANE_LIBFUZZER (clang only) instruments everything for libFuzzer's coverage and adds
# corvane_state_libfuzzer, the state fuzz targets of tests/fuzz under libFuzzer. The coverage hooks
# come with AddressSanitizer's runtime: give CORVANE_SANITIZE=address,undefined with it.
option (CORVANE_LIBFUZZER "Build the state fuzz targets for libFuzzer (clang, with CORVANE_SANITIZE=address,...)" OFF)

if (CORVANE_LIBFUZZER)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT "address" IN_LIST _sanitizers)
        message (FATAL_ERROR "CORVANE_LIBFUZZER needs clang (CC=clang CXX=clang++) and CORVANE_SANITIZE=address,undefined")
    endif()
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()
