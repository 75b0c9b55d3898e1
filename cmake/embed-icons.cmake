# Writes OUTPUT, a C++ source that holds every PNG of ICONS_DIR as bytes,
# named by its file name without ".png" (run with cmake -P).
file(GLOB icons "${ICONS_DIR}/*.png")
list(SORT icons)
set(arrays "")
set(table "")
set(n 0)
foreach(icon IN LISTS icons)
  get_filename_component(name "${icon}" NAME_WE)
  file(READ "${icon}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char icon${n}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", icon${n}, sizeof icon${n}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/embed-icons.cmake from data/icons; not to be edited.\n"
  "#include \"platform/Icons.h\"\n\nnamespace {\n${arrays}} // namespace\n\n"
  "const EmbeddedIcon kEmbeddedIcons[] = {\n${table}};\n"
  "const size_t kEmbeddedIconCount = ${n};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
