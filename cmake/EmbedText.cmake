# cmake -DOUTPUT=FILE.cc -DHEADER=folder/name.h -DNAMES="kName=path;..." -P EmbedText.cmake
# writes FILE.cc defining each `extern const char* const kName` of HEADER as the bytes of its
# file, unchanged and ending in a NUL, so that a style sheet or script kept as a file of its own
# is carried by the program as it is in the source tree.
set(text "// Generated at build time by cmake/EmbedText.cmake; edit the files it names.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace segscore {\n")
foreach(entry IN LISTS NAMES)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(file "${path}" NAME)
  string(APPEND text "\n// ${file}\nstatic const char ${name}Bytes[] = {\n    ${bytes}'\\0'};\n")
  string(APPEND text "const char* const ${name} = ${name}Bytes;\n")
endforeach()
string(APPEND text "\n}  // namespace segscore\n")
# Written only when changed, so that an unchanged file compiles nothing again.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
