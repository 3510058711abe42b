// A byte stream cut into lines as its chunks arrive, for the live inputs that read a stream. A
// line longer than the limit is dropped whole, and no more of it than the limit is kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace posesend {

class LineSplitter {
  public:
    explicit LineSplitter(std::size_t limit) : limit_(limit) {}

    // Calls take(line, overlong) for each line the chunk ends, without its '\n' (an overlong one
    // empty). Stops at the first take that returns false, and returns false then.
    template <typename Take>
    bool feed(std::string_view chunk, Take&& take) {
        while (!chunk.empty()) {
            std::size_t end = chunk.find('\n');
            if (!overlong_) {
                pending_.append(chunk.substr(0, end));
                if (pending_.size() > limit_) {
                    overlong_ = true;
                    pending_.clear();
                }
            }
            if (end == std::string_view::npos) {
                return true;
            }
            chunk.remove_prefix(end + 1);
            bool overlong = overlong_;
            overlong_ = false;
            bool going = take(std::string_view(pending_), overlong);
            pending_.clear();
            if (!going) {
                return false;
            }
        }
        return true;
    }

    // The stream's last line, when it ended without a line end and the line was not too long.
    std::optional<std::string_view> unfinished() const {
        if (pending_.empty() || overlong_) {
            return std::nullopt;
        }
        return std::string_view(pending_);
    }

  private:
    std::size_t limit_;
    std::string pending_;
    bool overlong_ = false;
};

}  // namespace posesend
