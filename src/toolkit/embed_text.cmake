# cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<identifier> [-DNAMESPACE=<ns>] -P embed_text.cmake
# Writes a header holding the file's bytes as constant data and a string_view over them.
if(NOT NAMESPACE)
  set(NAMESPACE toolkit::gtk)
endif()
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#pragma once\n\n#include <string_view>\n\n"
  "namespace ${NAMESPACE} {\n\ninline constexpr char ${NAME}Bytes[] = {\n    ${bytes}};\n"
  "inline constexpr std::string_view ${NAME}(${NAME}Bytes, ${size});\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
