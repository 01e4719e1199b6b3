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

# A whole JUCE module copied to the build folder with some of its files patched, and its target
# pointed at the copy: the module's one source file includes the rest by relative path. The
# tests, tools and the plug-in all compile the copy.
# folder: the module's top folder that holds the patched files; then the patched files' paths in it.
function(_tonewick_patch_juce_module module folder patch)
  set(source ${JUCE_MODULES_DIR}/${module})
  set(copy ${CMAKE_BINARY_DIR}/juce-patched/${module})
  set(excluded)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
  foreach(path IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}/${folder}/${path})
    get_filename_component(name ${path} NAME)
    list(APPEND excluded PATTERN ${name} EXCLUDE)
  endforeach()

  _tonewick_apply_juce_patch(${source} ${folder} ${patch})

  file(COPY ${source}/ DESTINATION ${copy} ${excluded})
  foreach(path IN LISTS ARGN)
    file(COPY_FILE ${_tonewick_staging}/${module}/${folder}/${path} ${copy}/${folder}/${path} ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE ${_tonewick_staging})

  set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${copy}/${module}.cpp)
endfunction()

# JUCE's WAV and AIFF readers reading only the chunks that place the samples; every metadata chunk
# is skipped by its size, never read (cmake/juce-patches/audio-file-chunks.patch): every file the
# program reads may come from outside (a response in a host's project or a preset, a user's file,
# the asset archive), and those readings trusted sizes and counts from the file.
_tonewick_patch_juce_module(juce_audio_formats codecs ${CMAKE_CURRENT_LIST_DIR}/juce-patches/audio-file-chunks.patch
  juce_WavAudioFormat.cpp juce_AiffAudioFormat.cpp)

# JUCE's X11 window system without its fallback to display ":0.0" when DISPLAY is unset or empty
# (cmake/juce-patches/x11-display-unset.patch): the plug-in in a host without a display, the
# render tool and the tests connect to no display then.
_tonewick_patch_juce_module(juce_gui_basics native ${CMAKE_CURRENT_LIST_DIR}/juce-patches/x11-display-unset.patch
  x11/juce_linux_XWindowSystem.cpp)
