# cmake -DOUT=<source.cpp> -DNAMES=<name>,<name> -DFILES=<file>,<file> -P EmbedFiles.cmake
# Writes a C++ source that defines, in namespace Qel::Detail, for each file a byte array <name> and
# its length <name>Size (the array carries one extra zero byte, so even an empty file compiles).
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
set(text "// Generated from the build's files; do not edit.\n\nnamespace Qel::Detail {\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "extern const unsigned char ${name}[];\n"
                     "extern const unsigned long ${name}Size;\n"
                     "const unsigned char ${name}[] = {${bytes}0};\n"
                     "const unsigned long ${name}Size = ${size};\n")
endforeach()
string(APPEND text "} // namespace Qel::Detail\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
