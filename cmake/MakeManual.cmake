# Turns the user manual's source (a small subset of Markdown: "#" and "##" headings, paragraphs,
# "-" and "1." lists whose items may continue on indented lines, **bold** and `code`) into one
# self-contained HTML page.
#   cmake -DINPUT=docs/manual/user-manual.md -DOUTPUT=manual.html -P MakeManual.cmake

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "MakeManual: INPUT and OUTPUT are required")
endif()

# Semicolons separate CMake list items: they travel as a marker until the HTML is made.
file(READ "${INPUT}" source)
string(REPLACE ";" "%SEMICOLON%" source "${source}")
string(REPLACE "\n" ";" lines "${source}")

function(inline_markup text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "\\*\\*([^*]+)\\*\\*" "<strong>\\1</strong>" text "${text}")
  string(REGEX REPLACE "`([^`]+)`" "<code>\\1</code>" text "${text}")
  string(REPLACE "%SEMICOLON%" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(body "")
set(title "User Manual")
set(block "")       # "p", "ul" or "ol" while one is open
set(item "")        # the list item being gathered
set(paragraph "")

macro(flush_item)
  if(NOT item STREQUAL "")
    inline_markup("${item}" html)
    string(APPEND body "  <li>${html}</li>\n")
    set(item "")
  endif()
endmacro()

macro(close_block)
  if(block STREQUAL "p")
    inline_markup("${paragraph}" html)
    string(APPEND body "<p>${html}</p>\n")
    set(paragraph "")
  elseif(block STREQUAL "ul" OR block STREQUAL "ol")
    flush_item()
    string(APPEND body "</${block}>\n")
  endif()
  set(block "")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^# (.*)$")
    close_block()
    set(title "${CMAKE_MATCH_1}")
    inline_markup("${CMAKE_MATCH_1}" html)
    string(APPEND body "<h1>${html}</h1>\n")
  elseif(line MATCHES "^## (.*)$")
    close_block()
    inline_markup("${CMAKE_MATCH_1}" html)
    string(APPEND body "<h2>${html}</h2>\n")
  elseif(line MATCHES "^(-|[0-9]+\\.) (.*)$")
    set(text "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "-")
      set(kind "ul")
    else()
      set(kind "ol")
    endif()
    if(NOT block STREQUAL kind)
      close_block()
      set(block "${kind}")
      string(APPEND body "<${kind}>\n")
    endif()
    flush_item()
    set(item "${text}")
  elseif(line MATCHES "^[ \t]*$")
    close_block()
  elseif(line MATCHES "^[ \t]+(.*)$" AND (block STREQUAL "ul" OR block STREQUAL "ol"))
    string(APPEND item " ${CMAKE_MATCH_1}")
  else()
    if(NOT block STREQUAL "p")
      close_block()
      set(block "p")
      set(paragraph "${line}")
    else()
      string(APPEND paragraph " ${line}")
    endif()
  endif()
endforeach()
close_block()

inline_markup("${title}" title_html)
file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title_html}</title>
<style>
body { background: #1c1916; color: #e8e0d4; font: 16px/1.55 sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1.2em; }
h1 { color: #e8a33d; font-weight: 600; letter-spacing: 0.04em; border-bottom: 1px solid #5a4a36; padding-bottom: 0.3em; }
h2 { color: #e8a33d; font-weight: 600; margin-top: 1.8em; }
strong { color: #fff4e2; }
code { background: #2c2723; padding: 0 0.3em; border-radius: 3px; }
li { margin: 0.3em 0; }
</style>
</head>
<body>
${body}</body>
</html>
")
