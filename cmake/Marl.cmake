# The art library (marl/, a JUCE module). The plug-in compiles it together with its own framework
# code. For programs that are not plug-ins (the library's own tests, tools) it is also a static
# library with the framework modules it needs, marl_library: built there without any plug-in's
# identity, ProductInfo.h gives the product's own names and version.
juce_add_module (${PROJECT_SOURCE_DIR}/marl)

add_library (marl_library STATIC EXCLUDE_FROM_ALL)
target_link_libraries (marl_library
    PRIVATE
        marl
        juce::juce_gui_basics
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions (marl_library PRIVATE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
# Debian's framework decodes PNG and JPEG with the system's libraries, which it links into plug-ins
# and programs made with its own functions only.
if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries (marl_library PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
# Programs that link it see the framework's and the library's headers as the library was built.
target_include_directories (marl_library INTERFACE $<TARGET_PROPERTY:marl_library,INCLUDE_DIRECTORIES>)
target_compile_definitions (marl_library INTERFACE $<TARGET_PROPERTY:marl_library,COMPILE_DEFINITIONS>)
