# The user manual is made at build time and shipped in both places the editor looks: the VST3
# bundle's Contents/Resources and beside the standalone program; it is a whole HTML page with the
# manual's title, sections and lists, and none of the source's markup left over.
# cmake -DBUNDLE=<bundle dir> -DSTANDALONE_DIR=<dir> -P ManualIsShipped.cmake
set(name "Tonewick - Gemel - User Manual.html")

foreach(path "${BUNDLE}/Contents/Resources/${name}" "${STANDALONE_DIR}/${name}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing: ${path}")
  endif()

  file(READ "${path}" html)

  foreach(expected "<!DOCTYPE html>" "<title>Tonewick - Gemel: User Manual</title>" "<h2>First start of the standalone application</h2>"
                   "<ol>" "<ul>" "<strong>Input / Output</strong>" "</html>")
    string(FIND "${html}" "${expected}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${path} lacks ${expected}")
    endif()
  endforeach()

  foreach(leftover "**" "\n- " "\n## " "%SEMICOLON%")
    string(FIND "${html}" "${leftover}" at)
    if(NOT at LESS 0)
      message(FATAL_ERROR "${path} still holds the source's '${leftover}'")
    endif()
  endforeach()
endforeach()

message(STATUS "the manual is in the bundle and beside the standalone program")
