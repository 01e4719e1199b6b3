# Applies the VST3 wrapper patch to a copy of JUCE's juce_audio_plugin_client/VST3 folder.
# cmake -DCLIENT_SOURCE=<juce_audio_plugin_client> -DPATCH=<patch> -DSTAGING=<scratch> [-DPATCH_PROGRAM=patch]
#       -P ApplyWrapperPatch.cmake
# The patched file is left at <scratch>/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp.
# Every hunk must match JUCE's text exactly (no fuzz): a changed JUCE fails here, loudly, rather
# than being patched at a neighbouring place that merely looks alike.
if(NOT PATCH_PROGRAM)
  find_program(PATCH_PROGRAM patch REQUIRED)
endif()

file(REMOVE_RECURSE ${STAGING})
file(COPY ${CLIENT_SOURCE}/VST3 DESTINATION ${STAGING}/juce_audio_plugin_client)
execute_process(
  COMMAND ${PATCH_PROGRAM} -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i ${PATCH}
  WORKING_DIRECTORY ${STAGING}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

# patch names a hunk it placed at another line or with fuzz ("Hunk #2 succeeded at 1050 (offset
# 4 lines)"): that too means JUCE changed.
if(NOT result EQUAL 0 OR output MATCHES "Hunk #[0-9]+ succeeded at")
  message(FATAL_ERROR "The VST3 wrapper patch ${PATCH} does not apply exactly to ${CLIENT_SOURCE}/VST3 "
                      "(has the JUCE package changed? see docs/building.md):\n${output}")
endif()
