# Install rules: the plug-in bundles where Linux hosts look (lib/vst3, lib/lv2), the Standalone as
# `corvane`, `corvane-render`, the desktop entry and icons, the man pages and the documents.
# Everything lands under the prefix: `cmake --install build --prefix /usr`, staged with DESTDIR.
set (CMAKE_INSTALL_DOCDIR "share/doc/corvane" CACHE PATH "Documentation (share/doc/corvane)")
include (GNUInstallDirs)
# Installing (and packaging) copies what is built; it does not build the tests and benchmarks first.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set (CORVANE_ARTEFACTS "${PROJECT_BINARY_DIR}/Corvane_artefacts/$<CONFIG>")

# Hosts search lib/vst3 and lib/lv2 themselves; these are not multiarch library folders.
install (DIRECTORY "${CORVANE_ARTEFACTS}/VST3/Corvane.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${CORVANE_ARTEFACTS}/LV2/Corvane.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install (PROGRAMS "$<TARGET_FILE:Corvane_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME corvane)
install (TARGETS corvane-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The bundles and the renamed Standalone are copied as files, so `--strip` (and CPack) would
# leave them as built: strip them the way install(TARGETS) strips corvane-render.
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        foreach (file
                 lib/vst3/Corvane.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux/$<TARGET_FILE_NAME:Corvane_VST3>
                 lib/lv2/Corvane.lv2/$<TARGET_FILE_NAME:Corvane_LV2>
                 ${CMAKE_INSTALL_BINDIR}/corvane)
            execute_process (COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                             COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

install (FILES packaging/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install (DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The man pages carry the project's version; they and the changelog are installed compressed,
# as man and Debian expect.
set (CORVANE_COMPRESSED_DOCS)
foreach (page corvane.1 corvane-render.1)
    configure_file (packaging/${page}.in ${page} @ONLY)
endforeach()
configure_file (CHANGELOG.md changelog COPYONLY)
foreach (doc corvane.1 corvane-render.1 changelog)
    add_custom_command (OUTPUT ${doc}.gz
                        COMMAND gzip -9nkf ${doc}
                        DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${doc}")
    list (APPEND CORVANE_COMPRESSED_DOCS "${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz")
endforeach()
add_custom_target (corvane_docs ALL DEPENDS ${CORVANE_COMPRESSED_DOCS})

install (FILES "${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz" "${CMAKE_CURRENT_BINARY_DIR}/corvane-render.1.gz"
         DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install (FILES README.md LICENSE packaging/copyright "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz"
         DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows, where its relative links find them.
install (DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")
