# lumenface_embed_files(OUTPUT FUNCTION FILE...) writes OUTPUT, a C++ source
# defining `std::vector<std::span<const unsigned char>> FUNCTION()` in
# namespace lumenface: the bytes of each FILE, in the order given. It is
# written at configure time and again whenever one of the files changes.
function(lumenface_embed_files output function)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
    string(APPEND arrays "// ${name}\nconst unsigned char File${index}[] = {\n    ${bytes}\n};\n")
    string(APPEND entries "        {File${index}, sizeof File${index}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT
"// Made by cmake/EmbedFiles.cmake from the files named below; not to be edited.
#include <span>
#include <vector>

namespace lumenface {
namespace {

${arrays}
}  // namespace

std::vector<std::span<const unsigned char>> ${function}() {
    return {
${entries}    };
}

}  // namespace lumenface
" @ONLY)
endfunction()
