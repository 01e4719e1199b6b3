# Applies a patch to a copy of one folder of a JUCE module (by default the VST3 wrapper's).
# cmake -DCLIENT_SOURCE=<module folder> -DPATCH=<patch> -DSTAGING=<scratch> [-DPATCHED_FOLDER=VST3]
#       [-DPATCH_PROGRAM=patch] -P ApplyWrapperPatch.cmake
# The patched files are left at <scratch>/<module>/<folder>/, e.g.
# <scratch>/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp.
# Every hunk must match JUCE's text exactly (no fuzz): a changed JUCE fails here, loudly, rather
# than being patched at a neighbouring place that merely looks alike.
if(NOT PATCH_PROGRAM)
  find_program(PATCH_PROGRAM patch REQUIRED)
endif()

if(NOT PATCHED_FOLDER)
  set(PATCHED_FOLDER VST3)
endif()
get_filename_component(_patched_module ${CLIENT_SOURCE} NAME)

file(REMOVE_RECURSE ${STAGING})
file(COPY ${CLIENT_SOURCE}/${PATCHED_FOLDER} DESTINATION ${STAGING}/${_patched_module})
execute_process(
  COMMAND ${PATCH_PROGRAM} -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i ${PATCH}
  WORKING_DIRECTORY ${STAGING}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

# patch names a hunk it placed at another line or with fuzz ("Hunk #2 succeeded at 1050 (offset
# 4 lines)"): that too means JUCE changed.
if(NOT result EQUAL 0 OR output MATCHES "Hunk #[0-9]+ succeeded at")
  message(FATAL_ERROR "The JUCE patch ${PATCH} does not apply exactly to ${CLIENT_SOURCE}/${PATCHED_FOLDER} "
                      "(has the JUCE package changed? see docs/building.md):\n${output}")
endif()
