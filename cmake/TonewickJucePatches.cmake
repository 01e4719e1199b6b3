# Debian's JUCE 7.0.5 VST3 wrapper with our fixes (cmake/juce-patches/vst3-wrapper.patch; the
# reasons are in docs/building.md). The plug-in compiles a patched copy in the build folder; the
# system's files are never changed, and the tests' JUCE (hosting side) is not affected.
set(_tonewick_wrapper_patch ${CMAKE_CURRENT_LIST_DIR}/juce-patches/vst3-wrapper.patch)
set(_tonewick_client_source ${JUCE_MODULES_DIR}/juce_audio_plugin_client)
set(_tonewick_client_copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
set(_tonewick_staging ${CMAKE_BINARY_DIR}/juce-patched/staging)

find_program(TONEWICK_PATCH_PROGRAM patch REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_tonewick_wrapper_patch} ${_tonewick_client_source}/VST3/juce_VST3_Wrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplyWrapperPatch.cmake)

# Patched in a staging folder and copied only when the result differs, so a new configure does
# not recompile the patched file. A patch that does not apply exactly stops the configure.
function(_tonewick_apply_juce_patch module_source folder patch)
  set(CLIENT_SOURCE ${module_source})
  set(PATCHED_FOLDER ${folder})
  set(PATCH ${patch})
  set(STAGING ${_tonewick_staging})
  set(PATCH_PROGRAM ${TONEWICK_PATCH_PROGRAM})
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ApplyWrapperPatch.cmake)
endfunction()
_tonewick_apply_juce_patch(${_tonewick_client_source} VST3 ${_tonewick_wrapper_patch})

# The wrapper includes its neighbours by relative path: they come along unchanged.
file(COPY ${_tonewick_client_source}/utility ${_tonewick_client_source}/juce_audio_plugin_client_VST3.cpp
  DESTINATION ${_tonewick_client_copy})
file(MAKE_DIRECTORY ${_tonewick_client_copy}/VST3)
file(COPY_FILE ${_tonewick_staging}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
  ${_tonewick_client_copy}/VST3/juce_VST3_Wrapper.cpp ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE ${_tonewick_staging})

set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
  INTERFACE_SOURCES ${_tonewick_client_copy}/juce_audio_plugin_client_VST3.cpp)
# The patched wrapper reads its own block of a host state with our bounded reader, and marks its
# calls into the host from the message thread (libs/).
set_property(TARGET juce_audio_plugin_client_VST3 APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES $<TARGET_PROPERTY:wrapper_private_data,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:host_calls,INTERFACE_INCLUDE_DIRECTORIES>)

# JUCE's WAV and AIFF readers reading only the chunks that place the samples; every metadata chunk
# is skipped by its size, never read (cmake/juce-patches/audio-file-chunks.patch): every file the
# program reads may come from outside (a response in a host's project or a preset, a user's file,
# the asset archive), and those readings trusted sizes and counts from the file. The whole module
# is copied, since its one source file includes the rest by relative path; the tests, tools and
# the plug-in all compile this copy.
set(_tonewick_formats_patch ${CMAKE_CURRENT_LIST_DIR}/juce-patches/audio-file-chunks.patch)
set(_tonewick_formats_source ${JUCE_MODULES_DIR}/juce_audio_formats)
set(_tonewick_formats_copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_formats)
set(_tonewick_patched_codecs juce_WavAudioFormat.cpp juce_AiffAudioFormat.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tonewick_formats_patch})
foreach(codec IN LISTS _tonewick_patched_codecs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tonewick_formats_source}/codecs/${codec})
endforeach()

_tonewick_apply_juce_patch(${_tonewick_formats_source} codecs ${_tonewick_formats_patch})

file(COPY ${_tonewick_formats_source}/ DESTINATION ${_tonewick_formats_copy}
  PATTERN juce_WavAudioFormat.cpp EXCLUDE PATTERN juce_AiffAudioFormat.cpp EXCLUDE)
foreach(codec IN LISTS _tonewick_patched_codecs)
  file(COPY_FILE ${_tonewick_staging}/juce_audio_formats/codecs/${codec}
    ${_tonewick_formats_copy}/codecs/${codec} ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${_tonewick_staging})

set_property(TARGET juce_audio_formats PROPERTY
  INTERFACE_SOURCES ${_tonewick_formats_copy}/juce_audio_formats.cpp)
