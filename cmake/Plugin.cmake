# The plug-in: Debian's packaged framework, built as VST3, LV2 and Standalone on Linux, VST3 and
# Standalone for Windows (and AAX when an SDK is given).
find_package (JUCE CONFIG REQUIRED)

if (WIN32)
    include (cmake/WindowsLibraries.cmake)
    set (CORVANE_FORMATS VST3 Standalone)
else()
    find_package (PkgConfig REQUIRED)
    # juce_audio_formats uses the system codecs without linking them.
    pkg_check_modules (CORVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    add_library (corvane_system_libraries INTERFACE)
    target_link_libraries (corvane_system_libraries INTERFACE PkgConfig::CORVANE_CODECS)
    set (CORVANE_FORMATS VST3 LV2 Standalone)
endif()

include (cmake/PatchedPluginClient.cmake)

set (CORVANE_AAX_SDK_PATH "" CACHE PATH "Path of an AAX SDK; when set, AAX is added to the formats")
if (CORVANE_AAX_SDK_PATH)
    juce_set_aax_sdk_path ("${CORVANE_AAX_SDK_PATH}")
    list (APPEND CORVANE_FORMATS AAX)
endif()

set (CORVANE_LV2_URI "https://mirrowen.audio/plugins/corvane")

include (cmake/Marl.cmake)

juce_add_plugin (Corvane
    PRODUCT_NAME "Corvane"
    COMPANY_NAME "Mirrowen Audio"
    COMPANY_WEBSITE "https://mirrowen.audio"
    DESCRIPTION "Five delays on a gearstick. Reverse is the tape speeding up."
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "audio.mirrowen.corvane"
    PLUGIN_MANUFACTURER_CODE Mrwn
    PLUGIN_CODE Zada
    FORMATS ${CORVANE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Delay
    AAX_IDENTIFIER "audio.mirrowen.corvane"
    AAX_CATEGORY AAX_ePlugInCategory_Delay
    LV2URI "${CORVANE_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

if (WIN32)
    # The version resource of the Windows binaries, with the file version's fixed part, and the
    # icon of the programs, made from the menu icons. They take the place of the framework's
    # generated resource script. The icon is not given to juce_add_plugin, which would make the
    # VST3 bundle a folder with an icon by running the Windows-only command attrib at build time.
    get_target_property (_juceaide juce::juceaide LOCATION)
    set (CORVANE_WINDOWS_ICON "${CMAKE_CURRENT_BINARY_DIR}/corvane.ico")
    execute_process (COMMAND "${_juceaide}" winicon "${CORVANE_WINDOWS_ICON}"
                             "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/256x256/apps/corvane.png"
                             "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/32x32/apps/corvane.png"
                     COMMAND_ERROR_IS_FATAL ANY)

    # corvane_windows_resources (target KIND): KIND is APP (with the icon) or DLL.
    function (corvane_windows_resources target kind)
        if (kind STREQUAL "APP")
            set (CORVANE_RC_ICON "IDI_ICON1 ICON DISCARDABLE \"${CORVANE_WINDOWS_ICON}\"")
        else()
            set (CORVANE_RC_ICON "")
        endif()
        set (CORVANE_RC_FILETYPE "VFT_${kind}")
        set (_script "${PROJECT_BINARY_DIR}/${target}-resources.rc")
        configure_file ("${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in" "${_script}" @ONLY)
        get_target_property (_sources ${target} SOURCES)
        if (_sources)
            list (FILTER _sources EXCLUDE REGEX "/resources\\.rc$")
            set_target_properties (${target} PROPERTIES SOURCES "${_sources}")
        endif()
        target_sources (${target} PRIVATE "${_script}")
    endfunction()

    corvane_windows_resources (Corvane_Standalone APP)
    corvane_windows_resources (Corvane_VST3 DLL)

    # What the module gives back when it is freed, in the module's own objects (nothing refers to
    # it, so from the shared code's archive the linker would leave it out).
    target_sources (Corvane_VST3 PRIVATE ${PROJECT_SOURCE_DIR}/Source/windows/RuntimePoolRelease.cpp)
endif()

# Every wrapper reads the module's headers from the corrected copy: a wrapper that reached the copy's
# own files by relative path and the installed module's by include path would see two copies of
# headers guarded only by #pragma once (the Standalone's juce_CreatePluginFilter.h).
foreach (_kind VST3 LV2 Standalone AAX)
    if (TARGET Corvane_${_kind})
        corvane_use_corrected_juce_headers (Corvane_${_kind})
    endif()
endforeach()

# Each plug-in binary exports its format's entry points and nothing else: a host that loads two
# builds of Corvane, or another product on the same framework, into one process must not have one
# library's calls bound to the other's engine or pictures.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set (_entry_points_VST3 GetPluginFactory ModuleEntry ModuleExit)
    set (_entry_points_LV2 lv2_descriptor lv2ui_descriptor)
    foreach (_kind VST3 LV2)
        list (JOIN _entry_points_${_kind} "; " _global)
        set (_script "${CMAKE_CURRENT_BINARY_DIR}/Corvane_${_kind}.exports")
        file (CONFIGURE OUTPUT "${_script}" CONTENT "{ global: ${_global}; local: *; };\n")
        target_link_options (Corvane_${_kind} PRIVATE "LINKER:--version-script=${_script}")
        set_property (TARGET Corvane_${_kind} APPEND PROPERTY LINK_DEPENDS "${_script}")
    endforeach()
endif()

# The Standalone is a program of its own around the framework's Standalone window
# (Source/standalone): the command line, the tempo bar, the keys and the window's size limits.
# What needs none of the framework is a library that the tests link too.
add_library (corvane_standalone_logic STATIC
    Source/standalone/CommandLine.cpp
    Source/standalone/MidiClockTempo.cpp
    Source/standalone/TapTempo.cpp)
target_include_directories (corvane_standalone_logic PUBLIC ${PROJECT_SOURCE_DIR}/Source/standalone)
target_compile_definitions (corvane_standalone_logic PRIVATE CORVANE_PROJECT_VERSION="${PROJECT_VERSION}")
target_link_libraries (corvane_standalone_logic PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)

target_sources (Corvane_Standalone PRIVATE
    ${PROJECT_SOURCE_DIR}/Source/standalone/StandaloneApp.cpp
    ${PROJECT_SOURCE_DIR}/Source/standalone/StandaloneWindow.cpp
    ${PROJECT_SOURCE_DIR}/Source/standalone/TempoBar.cpp
    ${PROJECT_SOURCE_DIR}/Source/standalone/X11Display.cpp)
target_compile_definitions (Corvane_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_link_libraries (Corvane_Standalone PRIVATE corvane_standalone_logic ${CMAKE_DL_LIBS})

file (GLOB CORVANE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/Source/*.cpp
    ${PROJECT_SOURCE_DIR}/Source/face/*.cpp)
target_sources (Corvane PRIVATE ${CORVANE_SOURCES})
include (${CMAKE_CURRENT_LIST_DIR}/FaceRig.cmake)
target_include_directories (Corvane PUBLIC ${PROJECT_SOURCE_DIR}/Source ${CORVANE_FACE_RIG_DIR})

# Pictures and description files, compiled in as resources.
file (GLOB CORVANE_ART CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/art/*.json
    ${PROJECT_SOURCE_DIR}/art/*.png
    ${PROJECT_SOURCE_DIR}/common/art/*.json)
juce_add_binary_data (CorvaneArt NAMESPACE BinaryData SOURCES ${CORVANE_ART})

target_compile_definitions (Corvane
    PUBLIC
        # Debian's package defines the LV2 URI from the plug-in name unless it is given here.
        "JucePlugin_LV2URI=\"${CORVANE_LV2_URI}\""
        JucePlugin_AAXPageTableFile="CorvanePageTables.xml"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0)

target_link_libraries (Corvane
    PRIVATE
        CorvaneArt
        marl
        juce::juce_audio_utils
        juce::juce_dsp
        corvane_system_libraries
    PUBLIC
        corvane_engine
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

if (EXISTS ${PROJECT_SOURCE_DIR}/tools/render/CMakeLists.txt)
    add_subdirectory (tools/render)
endif()
if (WIN32)
    return() # the tools below draw and time the face on the build machine
endif()
if (EXISTS ${PROJECT_SOURCE_DIR}/tools/artbench/CMakeLists.txt)
    add_subdirectory (tools/artbench)
endif()
if (EXISTS ${PROJECT_SOURCE_DIR}/tools/screenshot/CMakeLists.txt)
    add_subdirectory (tools/screenshot)
endif()
if (EXISTS ${PROJECT_SOURCE_DIR}/tools/facebench/CMakeLists.txt)
    add_subdirectory (tools/facebench)
endif()
