# embed.cmake - turns a binary file into a C++ source that holds its bytes.
#
# Run as a script at build time:
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name>
#         [-DNAMESPACE=<ns>] -P embed.cmake
#
# The generated source defines, inside namespace NAMESPACE (none if empty):
#
#   extern const unsigned char SYMBOL[];      // the file's bytes
#   extern const std::size_t SYMBOL_size;     // their number
#
# An empty file gives SYMBOL_size == 0 and an array of one zero byte (C++ has
# no arrays of length zero).

foreach(var INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "embed.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
  message(FATAL_ERROR "embed.cmake: '${SYMBOL}' is no C++ identifier")
endif()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "embed.cmake: ${INPUT} does not exist")
endif()

file(SIZE "${INPUT}" size)
file(READ "${INPUT}" hex HEX)

if(size EQUAL 0)
  set(bytes "  0x00")
else()
  # Sixteen bytes (32 hex digits) to a line, then "0x.." for each byte.
  string(REGEX REPLACE "(................................)" "\\1\n" bytes "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE ",\n?$" "" bytes "${bytes}")
  string(REPLACE "\n" "\n  " bytes "  ${bytes}")
endif()

if(DEFINED NAMESPACE AND NOT "${NAMESPACE}" STREQUAL "")
  set(open_ns "namespace ${NAMESPACE} {\n\n")
  set(close_ns "\n} // namespace ${NAMESPACE}\n")
else()
  set(open_ns "")
  set(close_ns "")
endif()

get_filename_component(input_name "${INPUT}" NAME)
set(text "// Generated at build time by embed.cmake from ${input_name}; do not edit.
#include <cstddef>

${open_ns}extern const unsigned char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}_size;

const unsigned char ${SYMBOL}[] = {
${bytes}
};
const std::size_t ${SYMBOL}_size = ${size};
${close_ns}")

file(WRITE "${OUTPUT}" "${text}")
