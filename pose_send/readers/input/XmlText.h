// What the XML readers share: the line of a parser's offset (and, from AsciiText.h, text
// without XML's blanks).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "AsciiText.h"

namespace posesend {

// The physical line, from 1, of a byte offset into the text. It keeps the count of line ends
// before each block of the text, not the place of each (a file of nothing but line ends would
// need eight times its size): a line is counted from its block's start, or from the offset
// asked before when that is nearer, as readers ask in document order.
class LineTable {
  public:
    explicit LineTable(std::string_view text) : text_(text) {
        blockLines_.reserve(text.size() / kBlock + 1);
        std::uint32_t lines = 0;
        for (std::size_t start = 0; start <= text.size(); start += kBlock) {
            blockLines_.push_back(lines);
            std::string_view block = text.substr(start, kBlock);
            lines += static_cast<std::uint32_t>(std::count(block.begin(), block.end(), '\n'));
        }
    }
    int lineOf(std::ptrdiff_t offset) const {
        std::size_t at = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
            offset, 0, static_cast<std::ptrdiff_t>(text_.size())));
        std::size_t from = at / kBlock * kBlock;
        std::size_t before = blockLines_[at / kBlock];
        if (lastOffset_ <= at && lastOffset_ > from) {
            from = lastOffset_;
            before = lastLinesBefore_;
        }
        before += static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                       text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        lastOffset_ = at;
        lastLinesBefore_ = before;
        return static_cast<int>(before) + 1;
    }

  private:
    static constexpr std::size_t kBlock = 4096;

    std::string_view text_;
    std::vector<std::uint32_t> blockLines_;  // line ends before each block
    mutable std::size_t lastOffset_ = 0;
    mutable std::size_t lastLinesBefore_ = 0;
};

}  // namespace posesend
