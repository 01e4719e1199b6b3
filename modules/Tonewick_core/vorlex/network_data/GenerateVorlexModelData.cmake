# Writes the speaker-drive network's own resource table, VorlexModelData.h and
# VorlexModelData.cpp, holding the one file given. Run at build time:
#
#   cmake -DINPUT=<network file> -DOUTPUT_DIR=<folder> -P GenerateVorlexModelData.cmake
#
# The table has the shape of the main resource table (a named constant with its size, the name
# lists, a lookup by the name's hash h = 31 h + c), so code reads either the same way. Files are
# rewritten only when their text changes, so an unchanged network triggers no recompile.

if(NOT INPUT OR NOT OUTPUT_DIR)
  message(FATAL_ERROR "GenerateVorlexModelData: INPUT and OUTPUT_DIR must be given")
endif()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "GenerateVorlexModelData: the network file ${INPUT} is missing")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" num_hex_digits)
math(EXPR num_bytes "${num_hex_digits} / 2")
if(num_bytes EQUAL 0)
  message(FATAL_ERROR "GenerateVorlexModelData: the network file ${INPUT} is empty")
endif()

# The identifier follows the main table's rule: blanks and full stops become underscores, any
# other character that is not a letter, digit or underscore is dropped.
get_filename_component(file_name "${INPUT}" NAME)
string(REGEX REPLACE "[ .]" "_" identifier "${file_name}")
string(REGEX REPLACE "[^A-Za-z0-9_]" "" identifier "${identifier}")

# The bytes as a brace list, 24 to a line, with a terminating NUL so the text can be read as a
# C string too.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(line_pattern "")
foreach(i RANGE 1 24)
  string(APPEND line_pattern "0x[0-9a-f][0-9a-f],")
endforeach()
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")

set(header "// Generated from ${file_name} by modules/Tonewick_core/vorlex/network_data/GenerateVorlexModelData.cmake.
// Do not edit: change the network file instead.

#pragma once

namespace VorlexModelData
{
    extern const char* ${identifier};
    const int ${identifier}Size = ${num_bytes};

    // Number of resources in the table.
    const int namedResourceListSize = 1;

    // Identifiers and original file names of the resources, in table order.
    extern const char* namedResourceList[];
    extern const char* originalFilenames[];

    // The bytes of the resource named resourceNameUTF8 (exact, case-sensitive); null with
    // dataSizeInBytes = 0 when there is none.
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

    // The file name of the resource named resourceNameUTF8, else null.
    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
}
")

set(source "// Generated from ${file_name} by modules/Tonewick_core/vorlex/network_data/GenerateVorlexModelData.cmake. Do not edit.

#include \"VorlexModelData.h\"

#include <cstring>

namespace VorlexModelData
{
namespace
{
    constexpr unsigned int hashName (const char* name)
    {
        unsigned int hash = 0;
        while (*name != 0)
            hash = 31u * hash + (unsigned int) (signed char) *name++;
        return hash;
    }

    alignas (16) const unsigned char ${identifier}_bytes[${num_bytes} + 1] =
    {
    ${bytes}0x00
    };
}

const char* ${identifier} = reinterpret_cast<const char*> (${identifier}_bytes);

const char* namedResourceList[] = { \"${identifier}\" };
const char* originalFilenames[] = { \"${file_name}\" };

const char* getNamedResource (const char* resourceNameUTF8, int& numBytes)
{
    numBytes = 0;

    if (resourceNameUTF8 == nullptr)
        return nullptr;

    // The hash selects, as in the main table; the exact comparison keeps a colliding name out.
    switch (hashName (resourceNameUTF8))
    {
        case hashName (\"${identifier}\"):
            if (std::strcmp (resourceNameUTF8, \"${identifier}\") != 0)
                return nullptr;
            numBytes = ${identifier}Size;
            return ${identifier};
        default:
            return nullptr;
    }
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    if (resourceNameUTF8 == nullptr)
        return nullptr;

    for (int i = 0; i < namedResourceListSize; ++i)
        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
            return originalFilenames[i];

    return nullptr;
}
}
")

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" existing)
    if(existing STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
write_if_changed("${OUTPUT_DIR}/VorlexModelData.h" "${header}")
write_if_changed("${OUTPUT_DIR}/VorlexModelData.cpp" "${source}")
