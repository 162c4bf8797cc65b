# Turns the sample dictionary source into a C++ byte array:
#   cmake -DINPUT=sample.dict -DOUTPUT=sample_text.cpp -P embed_sample.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from tools/mkdata/sample/sample.dict by embed_sample.cmake.\n"
  "#include <cstddef>\n"
  "namespace mkdata {\n"
  "extern const unsigned char kSampleText[] = {\n${bytes}0};\n"
  "extern const std::size_t kSampleTextSize = ${byte_count};\n"
  "}\n")
