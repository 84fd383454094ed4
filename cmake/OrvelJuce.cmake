# The framework is compiled once per variant into a static library that every
# target shares; module targets are linked PRIVATE and their settings
# re-exported, so no target compiles framework sources itself.
# On Windows the framework reaches the network through the system, not curl.
set(ORVEL_CODEC_PACKAGES flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
if(NOT WIN32)
  list(APPEND ORVEL_CODEC_PACKAGES libcurl)
endif()
pkg_check_modules(ORVEL_CODECS REQUIRED IMPORTED_TARGET ${ORVEL_CODEC_PACKAGES})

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
  if(WIN32)
    # The codecs are static libraries there, and a static library only
    # resolves what later ones define: vorbisfile and vorbisenc need vorbis
    # (and it ogg) after them.
    set(codecs_again ${ORVEL_CODECS_LINK_LIBRARIES})
    list(FILTER codecs_again INCLUDE REGEX "/lib(vorbis|ogg)\\.a$")
    target_link_libraries(${name} PUBLIC ${codecs_again})
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

find_package(Threads REQUIRED)

if(WIN32)
  # Without it the FLAC headers declare every function a DLL import, but the
  # library is linked statically.
  set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp
    PROPERTIES COMPILE_DEFINITIONS FLAC__NO_DLL)
endif()

# GUI-free: the model, the engine, the command-line tool and the engine tests.
orvel_add_juce_library(orvel_juce_base
  juce::juce_core juce::juce_audio_basics juce::juce_audio_formats)

if(ORVEL_FUZZ)
  # The framework's core (strings and their pool, XML, streams) compares text
  # character by character for every name it looks up: its comparison hooks
  # cost the layout fuzzer most of its time and guide it to nothing of ours.
  # It keeps its edge coverage; our own readers keep their hooks.
  set_property(SOURCE ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
    APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
endif()

# The GUI, device and utility modules, compiled once on top of orvel_juce_base
# (which already holds core, audio_basics and audio_formats; none of those
# depend on which GUI modules exist on Windows or Linux). Only the app and its
# tests link this.
# Fonts and audio come from the system libraries the modules name on Windows.
if(WIN32)
  add_library(orvel_gui_packages INTERFACE)
  # What the GUI and device modules declare for MinGW (they are compiled here
  # from their sources, not through their module targets).
  target_link_libraries(orvel_gui_packages INTERFACE dxgi winmm)
else()
  pkg_check_modules(ORVEL_GUI_PACKAGES REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa)
  add_library(orvel_gui_packages INTERFACE)
  target_link_libraries(orvel_gui_packages INTERFACE PkgConfig::ORVEL_GUI_PACKAGES)
endif()

set(ORVEL_GUI_MODULES
  juce_events juce_graphics juce_data_structures juce_gui_basics juce_gui_extra
  juce_audio_devices juce_audio_processors juce_audio_utils)
set(ORVEL_GUI_SOURCES)
foreach(module ${ORVEL_GUI_MODULES})
  list(APPEND ORVEL_GUI_SOURCES ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
endforeach()
list(APPEND ORVEL_GUI_SOURCES
  ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_ara.cpp
  ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp)

add_library(orvel_juce_gui STATIC ${ORVEL_GUI_SOURCES})
set(ORVEL_GUI_DEFINITIONS JUCE_JACK=1 JUCE_ALSA=1 JUCE_STANDALONE_APPLICATION=1
  JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0)
foreach(module ${ORVEL_GUI_MODULES})
  list(APPEND ORVEL_GUI_DEFINITIONS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(orvel_juce_gui PUBLIC ${ORVEL_GUI_DEFINITIONS})
target_link_libraries(orvel_juce_gui PUBLIC orvel_juce_base orvel_gui_packages)
set_target_properties(orvel_juce_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)
