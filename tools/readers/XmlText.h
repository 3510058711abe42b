// What the XML readers share: the line of a parser's offset, and text without XML's blanks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace posesend {

inline std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// The physical line, from 1, of a byte offset into the text.
class LineTable {
  public:
    explicit LineTable(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                newlines_.push_back(static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    int lineOf(std::ptrdiff_t offset) const {
        auto before = std::lower_bound(newlines_.begin(), newlines_.end(), offset);
        return static_cast<int>(before - newlines_.begin()) + 1;
    }

  private:
    std::vector<std::ptrdiff_t> newlines_;
};

}  // namespace posesend
