# Writes OUTPUT, a C++ source with the page's files (every plain file of WEB_DIR) as bytes, for
# DeskPageFiles.h. Run by the build whenever one of the files changes.
file(GLOB files RELATIVE ${WEB_DIR} ${WEB_DIR}/[a-zA-Z0-9]*)
list(SORT files)
set(arrays "")
set(table "")
set(index 0)
foreach(name ${files})
  if(IS_DIRECTORY ${WEB_DIR}/${name})
    continue()
  endif()
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char kFile${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"/${name}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by EmbedPageFiles.cmake from ${WEB_DIR}; not to be edited.
#include \"workstation/cli/DeskPageFiles.h\"

namespace workstation::cli {

namespace {

${arrays}
const server::DeskPageFile kFiles[] = {
${table}};

}  // namespace

std::span<const server::DeskPageFile> BuiltInPageFiles() { return kFiles; }

}  // namespace workstation::cli
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
