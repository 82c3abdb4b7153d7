# Writes OUTPUT, a C++ source whose function FUNCTION (declared in HEADER)
# returns the bytes of INPUT. Run with cmake -P at build time, so that an
# edit of INPUT rebuilds it.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
  "// Made from ${INPUT} at build time; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace mentovo {\n"
  "namespace {\n"
  "constexpr char kBytes[] = {${bytes}0};\n"
  "}  // namespace\n\n"
  "std::string_view ${FUNCTION}() { return {kBytes, sizeof kBytes - 1}; }\n\n"
  "}  // namespace mentovo\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
