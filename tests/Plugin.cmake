# Tests of the plug-in's own code (processor, state, face), linked against the plug-in's shared
# code so they run exactly what the formats run.
file (GLOB CORVANE_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/face/*.cpp)

add_executable (corvane_tests ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp ${CORVANE_PLUGIN_TEST_SOURCES})
target_include_directories (corvane_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/support
    $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
target_compile_definitions (corvane_tests PRIVATE
    $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    CORVANE_PROJECT_VERSION="${PROJECT_VERSION}")
target_link_libraries (corvane_tests PRIVATE Corvane CorvaneArt GTest::gtest GTest::gmock)
gtest_discover_tests (corvane_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES)

if (TARGET corvane-render)
    add_dependencies (corvane_tests corvane-render)
    target_link_libraries (corvane_tests PRIVATE corvane_render_lib)
    target_compile_definitions (corvane_tests PRIVATE CORVANE_RENDER_PATH="$<TARGET_FILE:corvane-render>")
endif()

if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/art/CMakeLists.txt)
    add_subdirectory (art)
endif()
if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory (fuzz)
endif()
if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/hosted/CMakeLists.txt)
    add_subdirectory (hosted)
endif()
if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/standalone/CMakeLists.txt)
    add_subdirectory (standalone)
endif()
if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/lv2/CMakeLists.txt)
    add_subdirectory (lv2)
endif()
if (TARGET corvane-render AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/render/CMakeLists.txt)
    add_subdirectory (render)
endif()
if (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/package/CMakeLists.txt)
    add_subdirectory (package)
endif()
