# tonewick_resolve_resources(MANIFEST <file> ASSET_FILES <paths...> ALLOW_MISSING <bool>
#                            RESOLVED_VAR <var> FILES_VAR <var>)
# Reads the resource manifest (one "<identifier> <file name>" a line; # comments) and finds each
# file by its name among ASSET_FILES. RESOLVED_VAR gets "identifier<TAB>file name<TAB>path" lines
# (path empty for a missing file), FILES_VAR the found paths in manifest order.
# A missing file stops the configure: a build without one of its models or assets would ship an
# amplifier or a skin that falls back silently. With ALLOW_MISSING (developer builds only) it is a
# warning and the file is left out of the table.
function(tonewick_resolve_resources)
  cmake_parse_arguments(ARG "" "MANIFEST;ALLOW_MISSING;RESOLVED_VAR;FILES_VAR" "ASSET_FILES" ${ARGN})

  set(asset_names "")
  foreach(path IN LISTS ARG_ASSET_FILES)
    get_filename_component(name "${path}" NAME)
    list(APPEND asset_names "${name}")
  endforeach()

  file(STRINGS ${ARG_MANIFEST} manifest_lines)
  set(resolved "")
  set(resource_files "")
  set(missing "")
  foreach(line IN LISTS manifest_lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]+(\"[^\"]+\"|[^ \t\"]+)[ \t]*$")
      message(FATAL_ERROR "resources.manifest: cannot read the line '${line}'")
    endif()
    set(identifier "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" file_name "${CMAKE_MATCH_2}")

    set(found "")
    set(index 0)
    foreach(name IN LISTS asset_names)
      if(name STREQUAL file_name)
        list(GET ARG_ASSET_FILES ${index} path)
        if(found)
          message(FATAL_ERROR "resources.manifest: '${file_name}' is found twice below assets/: ${found} and ${path}")
        endif()
        set(found "${path}")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()

    if(found)
      list(APPEND resource_files "${found}")
    else()
      list(APPEND missing "${file_name}")
    endif()
    string(APPEND resolved "${identifier}\t${file_name}\t${found}\n")
  endforeach()

  if(missing)
    list(LENGTH missing num_missing)
    list(JOIN missing ", " missing_text)
    if(ARG_ALLOW_MISSING)
      message(WARNING "BinaryData: ${num_missing} resource(s) of the manifest are not in assets/ and are left "
                      "out of the table (TONEWICK_ALLOW_MISSING_ASSETS is on): ${missing_text}")
    else()
      message(FATAL_ERROR "BinaryData: ${num_missing} resource(s) of the manifest are not in assets/: ${missing_text}. "
                          "Generate or add them (assets/README names the tool for each); for a developer build "
                          "only, -DTONEWICK_ALLOW_MISSING_ASSETS=ON builds without them.")
    endif()
  endif()

  set(${ARG_RESOLVED_VAR} "${resolved}" PARENT_SCOPE)
  set(${ARG_FILES_VAR} "${resource_files}" PARENT_SCOPE)
endfunction()
