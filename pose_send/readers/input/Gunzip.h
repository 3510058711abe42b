// Files compressed with gzip, told by their first bytes whatever their name (readsb writes its
// traces gzip-compressed under a ".json" name). The text is handed on as it is unpacked, so that
// the input limits count it after decompression and an inflated file is stopped early.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace posesend {

class Gunzip {
  public:
    using Output = std::function<void(std::string_view)>;

    // `sourceName` starts the messages; `output` takes the bytes the file holds, unpacked when
    // it is gzip-compressed and as they are when it is not.
    Gunzip(std::string sourceName, Output output);
    ~Gunzip();
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    // The next bytes of the file. Throws PoseSendError (input) for damaged gzip data.
    void append(std::string_view bytes);
    // Throws PoseSendError (input) when the gzip data ends before its end.
    void finish();

  private:
    enum class State { undecided, plain, compressed };
    struct Stream;

    void inflate(std::string_view bytes);
    [[noreturn]] void refuse(const std::string& problem) const;

    std::string sourceName_;
    Output output_;
    State state_ = State::undecided;
    std::string head_;  // the first byte, until the second tells
    std::unique_ptr<Stream> stream_;
};

}  // namespace posesend
