# Libraries a Windows build links that Debian's framework package leaves to the system: PNG and
# JPEG for the framework's image formats, zlib under PNG, and libdeflate for the art's own PNG
# decoding. They are static target libraries: zlib from Debian's mingw package, the others built
# by tools/windows/deps.sh into CORVANE_WINDOWS_SYSROOT.
set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
find_path (CORVANE_DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library (CORVANE_DEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)

add_library (corvane_system_libraries INTERFACE)
target_include_directories (corvane_system_libraries INTERFACE ${CORVANE_DEFLATE_INCLUDE_DIR})
target_link_libraries (corvane_system_libraries INTERFACE
    ${CORVANE_DEFLATE_LIBRARY} PNG::PNG JPEG::JPEG ZLIB::ZLIB)
# Without the system's FLAC and Vorbis (Debian removed the framework's own copies) the audio
# formats are WAV and AIFF, all that corvane-render reads and writes.
target_compile_definitions (corvane_system_libraries INTERFACE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
