# The wrapper patch applies to Debian's JUCE as it is, and refuses a copy where a line near a
# change differs or lines were added above one (as a new JUCE package would have them).
# cmake -DSOURCE_ROOT=<checkout> -DJUCE_CLIENT=<juce_audio_plugin_client> -DWORK_DIR=<scratch> -P WrapperPatchNeedsTheExactJuce.cmake
set(wrapper VST3/juce_VST3_Wrapper.cpp)
file(REMOVE_RECURSE ${WORK_DIR})
# file(READ) drops the carriage returns of JUCE's CRLF lines; they are put back on writing.
file(READ ${JUCE_CLIENT}/${wrapper} original)

function(apply_to text result_var output_var)
  set(client ${WORK_DIR}/client/juce_audio_plugin_client)
  file(REMOVE_RECURSE ${client})
  file(MAKE_DIRECTORY ${client}/VST3)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${client}/${wrapper} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCLIENT_SOURCE=${client} -DPATCH=${SOURCE_ROOT}/cmake/juce-patches/vst3-wrapper.patch
                          -DSTAGING=${WORK_DIR}/staging -P ${SOURCE_ROOT}/cmake/ApplyWrapperPatch.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

apply_to("${original}" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the patch does not apply to JUCE as installed (${result}):\n${output}")
endif()

# A context line of a change, altered; and a line added near the top.
set(context_line "#include \"../utility/juce_IncludeModuleHeaders.h\"")
string(FIND "${original}" "${context_line}" at)
if(at LESS 0)
  message(FATAL_ERROR "the test's context line is not in JUCE's wrapper any more: choose another")
endif()
string(REPLACE "${context_line}" "${context_line} // a later JUCE" changed_context "${original}")
string(REPLACE "namespace juce\n{" "// a later JUCE\nnamespace juce\n{" shifted "${original}")

foreach(case changed_context shifted)
  if("${${case}}" STREQUAL "${original}")
    message(FATAL_ERROR "${case}: the test could not change JUCE's text")
  endif()
  apply_to("${${case}}" result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${case}: the patch applied to a changed JUCE:\n${output}")
  endif()
  # CMake folds a long message at blanks, so a blank here may be a line end.
  if(NOT output MATCHES "JUCE patch[ \t\r\n]+[^ \t\r\n]*vst3-wrapper\\.patch[ \t\r\n]+does[ \t\r\n]+not")
    message(FATAL_ERROR "${case}: the failure does not say what happened:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "the wrapper patch applies to JUCE as installed and to nothing else")
