# Helpers that keep every folder's CMakeLists short, and let a new folder join the build
# without touching a shared file.

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(tonewick_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# The sanitizer folders compile each library's files in batches, one translation unit for up to
# sixteen files: most of a file's compile time is the toolkit's headers, and those folders are
# built from nothing more often than the main one (whose files, compiled one by one, keep every
# file compiling on its own). A file that includes Xlib's headers, through the toolkit or itself,
# stands alone: their macros (KeyPress, None, Status…) break whatever follows in a batch.
function(tonewick_batch_sanitizer_sources name)
  if(NOT TONEWICK_SANITIZE)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} with_x_headers REGEX "JUCE_GUI_BASICS_INCLUDE_XHEADERS|#include <X11/" LIMIT_COUNT 1)
    if(with_x_headers)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# tonewick_add_library(<name> [DEPENDS <targets...>])
# An object library of every .cpp below the calling folder (or an interface library when there
# are none). A folder under libs/ or modules/ is included by its own name:
# #include "KX_core/....h". Each library sees only its own folder and, through DEPENDS, the folders
# of the libraries below it: its include root is a folder of the build that holds nothing but a
# link to its own source folder, so an include of a higher layer does not compile. Any other
# folder (the product's) is its own include root. Every such library is linked into the plug-in
# and into tonewick_all, the static library the tests use.
function(tonewick_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} OBJECT ${sources})
    set(scope PUBLIC)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    set_property(GLOBAL APPEND PROPERTY TONEWICK_OBJECT_LIBRARIES ${name})
    tonewick_batch_sanitizer_sources(${name} ${sources})
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()

  get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  if(parent STREQUAL "${PROJECT_SOURCE_DIR}/libs" OR parent STREQUAL "${PROJECT_SOURCE_DIR}/modules")
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(include_root ${PROJECT_BINARY_DIR}/include_roots/${name})
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${folder} SYMBOLIC)
  else()
    set(include_root ${CMAKE_CURRENT_SOURCE_DIR})
  endif()

  target_include_directories(${name} ${scope} ${include_root})
  target_link_libraries(${name} ${scope} tonewick_juce_headers ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TONEWICK_LIBRARIES ${name})
endfunction()

# Links what a test, tool or benchmark needs: all of our code and the shared JUCE build.
function(tonewick_link_all target)
  target_link_libraries(${target} PRIVATE tonewick_all)
endfunction()

# tonewick_add_test(<name> SOURCES <files...> [LABELS <labels...>] [TIMEOUT <s>] [RESOURCE_LOCK <name>])
# A GoogleTest executable linked with all of our code, its cases registered with ctest. Cases
# with the same RESOURCE_LOCK never run at the same time.
function(tonewick_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tonewick_link_all(${name})
  target_link_libraries(${name} PRIVATE tonewick_test_main ${ARG_DEPENDS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${lock} LABELS "${ARG_LABELS}"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
