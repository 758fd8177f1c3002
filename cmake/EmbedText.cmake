# Turns one or more text files into a C++ source that defines one NUL-terminated
# char array. Run as a script at build time:
#   cmake -DSYMBOL=kName -DOUTPUT=out.cpp -DINPUTS="a.glsl;b.glsl" -P EmbedText.cmake
# Bytes, not a string literal, so no compiler's literal-length limit applies.
if(NOT SYMBOL OR NOT OUTPUT OR NOT INPUTS)
  message(FATAL_ERROR "EmbedText.cmake needs SYMBOL, OUTPUT and INPUTS")
endif()
set(hex "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" part HEX)
  string(APPEND hex "${part}")
endforeach()
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 24 bytes so the generated file stays readable.
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUTS}; edit those files, not this one.\n"
  "#include <cstddef>\n"
  "extern const char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "const char ${SYMBOL}[] = {\n  ${bytes}0x00};\n"
  "const std::size_t ${SYMBOL}Size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
