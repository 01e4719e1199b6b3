# A manifest entry without its file (a model not generated) stops the configure unless the
# developer option allows it; a complete asset folder passes.
# cmake -DSOURCE_ROOT=<checkout> -DWORK_DIR=<scratch> -P MissingAssetStopsTheConfigure.cmake
set(assets ${WORK_DIR}/assets)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${assets}/models)
file(WRITE ${assets}/models/Present_hs40.json "{}")
file(WRITE ${WORK_DIR}/complete.manifest "# models\nPresent_hs40_json Present_hs40.json\n")
file(WRITE ${WORK_DIR}/incomplete.manifest "Present_hs40_json Present_hs40.json\nAbsent_hs40_json Absent_hs40.json\n")

function(resolve manifest allow result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DMANIFEST=${manifest} -DASSET_ROOT=${assets}
                          -DALLOW_MISSING=${allow} -P ${CMAKE_CURRENT_LIST_DIR}/ResolveResources.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

resolve(${WORK_DIR}/complete.manifest OFF result output)
if(NOT result EQUAL 0 OR NOT output MATCHES "resolved 1 resource")
  message(FATAL_ERROR "a complete asset folder was refused (${result}):\n${output}")
endif()

resolve(${WORK_DIR}/incomplete.manifest OFF result output)
if(result EQUAL 0)
  message(FATAL_ERROR "a missing model passed the configure:\n${output}")
endif()
if(NOT output MATCHES "Absent_hs40.json" OR NOT output MATCHES "TONEWICK_ALLOW_MISSING_ASSETS")
  message(FATAL_ERROR "the failure does not name the missing file and the option:\n${output}")
endif()

resolve(${WORK_DIR}/incomplete.manifest ON result output)
if(NOT result EQUAL 0 OR NOT output MATCHES "Absent_hs40.json" OR NOT output MATCHES "resolved 1 resource")
  message(FATAL_ERROR "the developer option did not relax the check (${result}):\n${output}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "missing assets stop the configure; the developer option relaxes it")
