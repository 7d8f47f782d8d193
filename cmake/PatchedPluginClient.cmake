# The plug-in wrappers are built from a copy of the installed juce_audio_plugin_client module (and
# of the one header of juce_audio_processors that the VST3 wrapper includes and needs mended), with
# small corrections made at configure time. Each correction is one patch in cmake/juce-corrections,
# named after what it mends, applied in name order:
#
#   vst3-state-trailer-length       a damaged length field in the private-data trailer of a state
#                                   chunk made the wrapper read outside the chunk
#   vst3-bus-mapping-copy           every process() call copied each bus's channel mapping: a heap
#                                   allocation and free on the audio thread
#   vst3-choice-as-list             choice parameters were not marked as lists, so hosts showed
#                                   sliders from 0 to 1
#   lv2-parameters-as-control-ports parameters were only patch properties on the atom port, which
#                                   most LV2 hosts cannot show, set or save as controls; they are
#                                   now control input ports named by parameter id, with their
#                                   ranges, defaults and scale points in the parameters' own units
#   lv2-ui-writes-parameter-ports   changes made by the plug-in itself (its editor, a restored
#                                   state) reach the host through the UI's port writes
#   lv2-unbounded-block-length      hosts that do not bound the block length could not instantiate
#                                   the plug-in; longer blocks now run in pieces, each a view of
#                                   the buffer allocated for the bound (it was resized, and so
#                                   reallocated, whenever a block was longer than the one before);
#                                   a bound above 65536 is prepared as 65536 (the largest int, which
#                                   some hosts give for none, allocated 16 GB at instantiation)
#   lv2-lone-program-preset         a single program became an unlabelled preset that did nothing
#   lv2-plugin-class-and-maintainer the plug-in was never filed by its kind (now from its VST3
#                                   categories), and an empty maintainer address became a path
#   host-parameter-units            the unit shown beside a value could only come from the
#                                   parameter's label; the plug-in may now give one for hosts
#   lv2-description-types           the description failed LV2's validator: the plug-in was not
#                                   a doap:Project, and the UI mixed up features and extension data
#   vst3-plain-values               every parameter's plain value was its normalised one, so hosts
#                                   that show values in a parameter's own units saw 0 to 1 for all
#   vst3-process-beside-reactivation  a host calling process() on its audio thread while another
#                                   thread ran setActive(), setupProcessing(), setBusArrangements()
#                                   or activateBus() had the buffers and channel maps reallocated
#                                   under the running block (double free); those calls now wait for
#                                   process() to leave, and a process() that meets them outputs
#                                   silence without waiting or locking
#   process-without-callback-lock   every LV2 run() and VST3 process() locked the processor's
#                                   callback lock, which nothing else in the wrappers takes
#   vst3-blocks-longer-than-set-up  a process() call with more samples than setupProcessing()
#                                   allowed overran the buffers the block is copied into (heap
#                                   corruption); such a block now runs in pieces of the set-up
#                                   length, and a negative length comes out as silence. A set-up
#                                   length is prepared as 64 to 65536 (the largest int allocated
#                                   24 GB, a negative one a negative length)
#   lv2-processor-deleted-on-message-thread
#                                   the host frees an instance on its own thread while the
#                                   processor's timers fire on the plug-in's message thread: a
#                                   timer callback could run in a processor being deleted; it is
#                                   now deleted on the message thread
#
# The corrections are written for the installed JUCE 7.0.5: any other version stops the configure
# step, so that each one is checked again before it is applied to other code.
#
# CORVANE_JUCE_CORRECTIONS_SKIP leaves named corrections out, to show what each one mends: the test
# that proves a correction fails in a build without it.

set (CORVANE_JUCE_CORRECTIONS_SKIP "" CACHE STRING
     "Corrections of the plug-in wrappers to leave out (names without number or extension, ;-separated)")

if (NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message (FATAL_ERROR "The corrections in cmake/juce-corrections are written for JUCE 7.0.5, "
                         "not ${JUCE_VERSION}: check which of them this version still needs.")
endif()

find_program (CORVANE_PATCH patch REQUIRED)

# The copy is made and corrected in a staging folder, then copied over the last one file by file
# where it differs, so that configuring again does not rebuild the wrappers.
set (CORVANE_JUCE_PATCHED_ROOT "${CMAKE_BINARY_DIR}/juce_patched")
set (_staging "${CMAKE_BINARY_DIR}/juce_patched.staging")
set (_client_src "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set (_vst3_common "juce_audio_processors/format_types/juce_VST3Common.h")

file (REMOVE_RECURSE "${_staging}")
file (COPY "${_client_src}" DESTINATION "${_staging}")
configure_file ("${JUCE_MODULES_DIR}/${_vst3_common}" "${_staging}/${_vst3_common}" COPYONLY)

file (GLOB _corrections "${CMAKE_CURRENT_LIST_DIR}/juce-corrections/*.patch")
list (SORT _corrections)
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_corrections})

foreach (_correction IN LISTS _corrections)
    get_filename_component (_name "${_correction}" NAME_WE)
    string (REGEX REPLACE "^[0-9]+-" "" _name "${_name}")

    if (_name IN_LIST CORVANE_JUCE_CORRECTIONS_SKIP)
        message (STATUS "JUCE correction left out: ${_name}")
        continue()
    endif()

    # JUCE's sources have Windows line ends; the patches are written against plain ones.
    file (STRINGS "${_correction}" _targets REGEX "^\\+\\+\\+ b/")
    foreach (_target IN LISTS _targets)
        string (REGEX REPLACE "^\\+\\+\\+ b/([^\t]*).*" "\\1" _target "${_target}")
        file (READ "${_staging}/${_target}" _text)
        string (REPLACE "\r\n" "\n" _text "${_text}")
        file (WRITE "${_staging}/${_target}" "${_text}")
    endforeach()

    execute_process (COMMAND "${CORVANE_PATCH}" -p1 --forward --batch --no-backup-if-mismatch --quiet
                             -i "${_correction}"
                     WORKING_DIRECTORY "${_staging}"
                     RESULT_VARIABLE _result
                     OUTPUT_VARIABLE _output
                     ERROR_VARIABLE _output)
    if (NOT _result EQUAL 0)
        message (FATAL_ERROR "JUCE correction ${_name} does not apply (a correction it builds on may "
                             "have been left out):\n${_output}")
    endif()
endforeach()

file (GLOB_RECURSE _staged RELATIVE "${_staging}" "${_staging}/*")
foreach (_file IN LISTS _staged)
    get_filename_component (_folder "${CORVANE_JUCE_PATCHED_ROOT}/${_file}" DIRECTORY)
    file (MAKE_DIRECTORY "${_folder}")
    file (COPY_FILE "${_staging}/${_file}" "${CORVANE_JUCE_PATCHED_ROOT}/${_file}" ONLY_IF_DIFFERENT)
endforeach()
file (REMOVE_RECURSE "${_staging}")

set (_client_dst "${CORVANE_JUCE_PATCHED_ROOT}/juce_audio_plugin_client")

foreach (_kind VST3 LV2 Standalone AAX)
    if (TARGET juce_audio_plugin_client_${_kind})
        get_target_property (_sources juce_audio_plugin_client_${_kind} INTERFACE_SOURCES)
        list (TRANSFORM _sources REPLACE "^${_client_src}/" "${_client_dst}/")
        set_property (TARGET juce_audio_plugin_client_${_kind} PROPERTY INTERFACE_SOURCES "${_sources}")
    endif()
endforeach()

# The wrappers include the mended header by its module path: the copy comes first on their include path.
function (corvane_use_corrected_juce_headers target)
    target_include_directories (${target} BEFORE PRIVATE "${CORVANE_JUCE_PATCHED_ROOT}")
endfunction()
