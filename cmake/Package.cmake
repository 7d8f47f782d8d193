# The Debian package, built by CPack from the install rules: `cpack -G DEB` in the build folder
# once the installed targets are built (tools/package.sh does both).
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME corvane)
set (CPACK_PACKAGE_VENDOR "Mirrowen Audio")
set (CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set (CPACK_PACKAGE_CONTACT "Mirrowen Audio <support@mirrowen.audio>")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo vocal delay plug-in with five delays on a gear stick")
set (CPACK_PACKAGE_DESCRIPTION [[
Corvane is a stereo vocal delay with five delays on a gear stick: a 110 ms
slap, a tight eighth note, the quarter-note vocal delay, a dotted-eighth
ping-pong and long dark half notes, and a reverse gear, the tape speeding up,
whose repeats bounce left and right and rise in pitch with every pass. The
tempo-based gears follow the host's tempo and duck under the voice while it
sings. A heater slider sets the level of the echoes, and two keys choose
Insert (the voice and its echoes) or Send (the echoes only).

This package contains the LV2 and VST3 plug-ins, the standalone program and
corvane-render, which runs the plug-in over a sound file from the command
line.]])
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES ON)

set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mirrowen.audio")
set (CPACK_DEBIAN_COMPRESSION_TYPE xz)
set (CPACK_THREADS 0)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binaries link are found by dpkg-shlibdeps. The windowing system is opened at
# run time (the face of every format needs X11 and its extension library; cursors, screens and
# rendering extensions are used when present), so those are named here and the rest is appended.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")

include (CPack)
