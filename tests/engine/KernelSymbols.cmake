# Each instruction set's kernels are compiled with that set's flags, so a function the compiler
# emits out of line in one of them must not be one the linker can take for another's: every weak
# (inline or template) symbol a kernel object defines must be a template on its architecture.
# Otherwise a processor without AVX2 could run AVX2 code. Run with -DNM=... -DOBJECTS="a.o;b.o"
# -DARCHES="avx2;sse2".
list (LENGTH OBJECTS count)
math (EXPR last "${count} - 1")
set (failures "")
foreach (i RANGE ${last})
    list (GET OBJECTS ${i} object)
    list (GET ARCHES ${i} arch)
    execute_process (COMMAND ${NM} -C --defined-only ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string (REPLACE "\n" ";" lines "${symbols}")
    foreach (line IN LISTS lines)
        if (line MATCHES "^[0-9a-fA-F]+ [WVu] (.*)$")
            set (name "${CMAKE_MATCH_1}")
            if (NOT name MATCHES "xsimd::${arch}" AND NOT name MATCHES "^DW\\.ref\\.")
                string (APPEND failures "\n  ${arch}: ${name}")
            endif()
        endif()
    endforeach()
endforeach()
if (failures)
    message (FATAL_ERROR "kernel objects define shared symbols not tied to their architecture:${failures}")
endif()
message (STATUS "every kernel object's shared symbols are its architecture's")
