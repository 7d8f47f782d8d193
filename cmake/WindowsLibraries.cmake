# Libraries a Windows build links that Debian's framework package leaves to the system: PNG and
# JPEG for the framework's image formats, zlib under PNG, libdeflate for the art's own PNG
# decoding, and FLAC and Ogg Vorbis for the framework's audio formats (corvane-render reads what
# the Linux build reads: WAV, AIFF, FLAC and Ogg Vorbis). They are static target libraries: zlib
# from Debian's mingw package, the others built by tools/windows/deps.sh into CORVANE_WINDOWS_SYSROOT.
set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
find_path (CORVANE_DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library (CORVANE_DEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)
# The framework includes <FLAC/all.h> and the Vorbis headers (its own copies being gone). The static
# FLAC::FLAC brings FLAC__NO_DLL, without which the headers declare libFLAC's calls dllimport. (FLAC's
# package looks for Ogg too, though this libFLAC has no Ogg FLAC: it is there for Vorbis.)
find_package (FLAC CONFIG REQUIRED)
find_package (Vorbis CONFIG REQUIRED)   # with Ogg::ogg
get_target_property (_flac_definitions FLAC::FLAC INTERFACE_COMPILE_DEFINITIONS)
if (NOT _flac_definitions MATCHES "FLAC__NO_DLL")
    message (FATAL_ERROR "FLAC::FLAC in ${FLAC_DIR} is not the static library tools/windows/deps.sh builds")
endif()

# The threads library under std::thread and std::mutex is the sysroot's: Debian's winpthreads source
# with a correction (a DLL that links it gives back its thread-local storage index when it is freed,
# so that hosts can load and free the plug-in again and again). Its folder is searched before the
# compilers' own, for the -lpthread that g++ adds too. CORVANE_WINDOWS_DEBIAN_WINPTHREADS=ON links
# the compilers' own instead, to show what the correction mends.
option (CORVANE_WINDOWS_DEBIAN_WINPTHREADS
        "Link the compilers' own winpthreads, without the correction tools/windows/deps.sh makes" OFF)
if (NOT CORVANE_WINDOWS_DEBIAN_WINPTHREADS)
    set (_winpthreads "${CORVANE_WINDOWS_SYSROOT}/lib/winpthreads")
    if (NOT EXISTS "${_winpthreads}/libpthread.a")
        message (FATAL_ERROR "No corrected winpthreads in ${_winpthreads}: tools/windows/deps.sh builds it")
    endif()
    add_link_options ("-L${_winpthreads}")
endif()

add_library (corvane_system_libraries INTERFACE)
target_include_directories (corvane_system_libraries INTERFACE ${CORVANE_DEFLATE_INCLUDE_DIR})
target_link_libraries (corvane_system_libraries INTERFACE
    ${CORVANE_DEFLATE_LIBRARY} PNG::PNG JPEG::JPEG ZLIB::ZLIB
    FLAC::FLAC Vorbis::vorbisfile Vorbis::vorbisenc Vorbis::vorbis Ogg::ogg)
target_compile_definitions (corvane_system_libraries INTERFACE JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1)
