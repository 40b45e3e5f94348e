# Writes a C++ source that holds files as byte arrays, so that a program
# serves them from itself rather than from a path:
#   cmake -DOUTPUT=assets.cpp -DHEADER=path/assets.h -DNAMESPACE=ns -DFILES="a.js|b.css" -P EmbedFiles.cmake
# The source defines ns::kEmbeddedFiles, a span of {name, bytes}, declared in
# HEADER with the type EmbeddedFile. Each array ends in a zero that is not
# counted, so that an empty file is an array too.
set(body "")
set(entries "")
set(index 0)
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file IN LISTS FILES)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name ${file} NAME)
  string(APPEND body "constexpr unsigned char kFile${index}[] = {${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", {kFile${index}, sizeof kFile${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made by cmake/EmbedFiles.cmake from the files it names; not to be edited.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
${body}
constexpr EmbeddedFile kFiles[] = {
${entries}};
}  // namespace

const std::span<const EmbeddedFile> kEmbeddedFiles = kFiles;

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
