# The framework is compiled once per variant into a static library that every
# target shares; module targets are linked PRIVATE and their settings
# re-exported, so no target compiles framework sources itself.
pkg_check_modules(ORVEL_CODECS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib libcurl)

set(ORVEL_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1)

function(orvel_add_juce_library name)
  add_library(${name} STATIC)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_definitions(${name} PUBLIC ${ORVEL_JUCE_DEFINITIONS})
  target_compile_definitions(${name} INTERFACE
    $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
  target_include_directories(${name} INTERFACE
    $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_link_libraries(${name} INTERFACE PkgConfig::ORVEL_CODECS)
  target_link_libraries(${name} PUBLIC PkgConfig::ORVEL_CODECS Threads::Threads ${CMAKE_DL_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

find_package(Threads REQUIRED)

# GUI-free: the model, the engine, the command-line tool and the engine tests.
orvel_add_juce_library(orvel_juce_base
  juce::juce_core juce::juce_audio_basics juce::juce_audio_formats)
