// What the XML readers share: the line of a parser's offset (and, from AsciiText.h, text
// without XML's blanks).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "AsciiText.h"

namespace posesend {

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
