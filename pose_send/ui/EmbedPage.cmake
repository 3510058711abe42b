# Writes the page's files into a C++ source, so that pose-send serves them from itself.
#
#   cmake -DFOLDER=<pose_send/ui> -DOUTPUT=<BuiltInPage.cpp> -P EmbedPage.cmake
set(entries "")
foreach(pair "page.html|text/html|/" "page.css|text/css|/page.css" "page.js|text/javascript|/page.js")
    string(REPLACE "|" ";" fields "${pair}")
    list(GET fields 0 file)
    list(GET fields 1 type)
    list(GET fields 2 path)
    file(READ "${FOLDER}/${file}" text)
    string(APPEND entries "    {\"${path}\", {R\"PAGE(${text})PAGE\", \"${type}; charset=utf-8\"}},\n")
endforeach()
set(source "// Made by EmbedPage.cmake from the page's files; not to be edited.
#include <map>

#include \"PageFiles.h\"

namespace posesend {

const PageFile& PageFileAt(const std::string& path) {
    static const std::map<std::string, PageFile, std::less<>> kFiles = {
${entries}    };
    auto found = kFiles.find(path);
    return found != kFiles.end() ? found->second : kFiles.at(\"/\");
}

}  // namespace posesend
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL source)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
