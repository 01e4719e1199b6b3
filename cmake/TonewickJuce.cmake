# JUCE from Debian's juce-modules-source package, with two ways in:
#  - tonewick_juce_headers: headers and configuration only. Our own module libraries compile
#    against it, so the same objects link into the plug-in and into the tests.
#  - tonewick_juce: every JUCE module compiled once as a static library, for tests, tools and
#    benchmarks. The plug-in compiles its own copy with its plug-in definitions.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TONEWICK_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

set(TONEWICK_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
  juce_audio_utils juce_dsp)

# Settings shared by every compile of JUCE in this project. Anything that changes a JUCE class
# layout must be the same in the plug-in, in tonewick_juce and in our modules.
set(TONEWICK_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  # The standalone application has a JACK device type of its own (KX_core/standalone/JackAudioDevice).
  JUCE_JACK=0)

add_library(tonewick_juce_headers INTERFACE)
target_include_directories(tonewick_juce_headers SYSTEM INTERFACE ${JUCE_MODULES_DIR} /usr/share/juce/modules)
target_compile_definitions(tonewick_juce_headers INTERFACE
  ${TONEWICK_JUCE_DEFINITIONS}
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
foreach(m IN LISTS TONEWICK_JUCE_MODULES)
  target_compile_definitions(tonewick_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

add_library(tonewick_juce STATIC)
foreach(m IN LISTS TONEWICK_JUCE_MODULES)
  target_link_libraries(tonewick_juce PRIVATE juce::${m})
endforeach()
target_compile_definitions(tonewick_juce PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=0)
target_link_libraries(tonewick_juce
  PRIVATE juce::juce_recommended_config_flags
  PUBLIC tonewick_juce_headers PkgConfig::TONEWICK_CODECS
  INTERFACE png jpeg z)
set_target_properties(tonewick_juce PROPERTIES UNITY_BUILD OFF)

include(TonewickJucePatches)
