// The page's files, built into the program (EmbedPage.cmake): nothing is read from the disk.
#pragma once

#include <string>
#include <string_view>

namespace posesend {

struct PageFile {
    std::string_view content;
    std::string_view type;  // its Content-Type
};

// "/", "/page.css" or "/page.js"; the page itself for any other path.
const PageFile& PageFileAt(const std::string& path);

}  // namespace posesend
