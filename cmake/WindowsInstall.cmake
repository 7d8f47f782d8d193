# Windows install rules and packages, made on the build machine by CPack: an installer
# (Corvane-<version>-win64.exe, Debian's makensis) and a zip for installing by hand.
#
# In the install tree the programs sit at the top and the VST3 bundle in VST3\. The installer
# moves the bundle to %CommonProgramFiles%\VST3, where every Windows host looks for it, and its
# uninstaller removes it from there; the zip keeps the tree as it is.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set (CORVANE_ARTEFACTS "${PROJECT_BINARY_DIR}/Corvane_artefacts/$<CONFIG>")

install (DIRECTORY "${CORVANE_ARTEFACTS}/VST3/Corvane.vst3" DESTINATION VST3)
install (PROGRAMS "$<TARGET_FILE:Corvane_Standalone>" DESTINATION .)
install (TARGETS corvane-render RUNTIME DESTINATION .)
install (FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install (FILES packaging/windows/README.txt DESTINATION .)

# The bundle and the Standalone are copied as files: strip them as install(TARGETS) strips the tool.
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        foreach (file VST3/Corvane.vst3/Contents/x86_64-win/Corvane.vst3 $<TARGET_FILE_NAME:Corvane_Standalone>)
            execute_process (COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                             COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

set (CPACK_GENERATOR NSIS ZIP)
set (CPACK_PACKAGE_NAME Corvane)
set (CPACK_PACKAGE_VENDOR "Mirrowen Audio")
set (CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "Five delays on a gearstick. Reverse is the tape speeding up.")
set (CPACK_PACKAGE_FILE_NAME "Corvane-${PROJECT_VERSION}-win64")
set (CPACK_PACKAGE_INSTALL_DIRECTORY Corvane)
set (CPACK_PACKAGE_INSTALL_REGISTRY_KEY Corvane)
set (CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set (CPACK_STRIP_FILES ON)
set (CPACK_THREADS 0)
# A Start-menu entry for the Standalone, which sits at the top of the install folder.
set (CPACK_PACKAGE_EXECUTABLES Corvane Corvane)
set (CPACK_NSIS_EXECUTABLES_DIRECTORY .)

set (CPACK_NSIS_PACKAGE_NAME Corvane)
set (CPACK_NSIS_DISPLAY_NAME Corvane)
set (CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set (CPACK_NSIS_URL_INFO_ABOUT "https://mirrowen.audio")
set (CPACK_NSIS_INSTALLED_ICON_NAME Corvane.exe)
set (CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer: it sees the 64-bit Program Files and registry, and it runs where only 64-bit
# programs do (Debian's Wine without its 32-bit half).
set (CPACK_NSIS_DEFINES "Target amd64-unicode")
# CPack reads these again as CMake strings: each backslash of the NSIS script is written twice, and
# the script's own quotes are single ones.
set (CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  CreateDirectory '$COMMONFILES64\\VST3'
  RMDir /r '$COMMONFILES64\\VST3\\Corvane.vst3'
  CopyFiles /SILENT '$INSTDIR\\VST3\\Corvane.vst3' '$COMMONFILES64\\VST3'
  RMDir /r '$INSTDIR\\VST3'
]])
set (CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  RMDir /r '$COMMONFILES64\\VST3\\Corvane.vst3'
  RMDir '$COMMONFILES64\\VST3'
]])

include (CPack)
