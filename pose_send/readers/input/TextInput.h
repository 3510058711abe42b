// The text of a flight file, made as its bytes are read: what is plainly not text is refused at
// once, and so is text beyond the input limits, so that no endless or binary input is ever held
// in memory. Text that is not UTF-8 (a Latin-1 pilot name, a GPX declared ISO-8859-1) is kept
// as it is; UTF-16 with its byte-order mark becomes UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace posesend {

class TextInput {
  public:
    // `sourceName` starts every message, as in "flight.csv:7: ...".
    explicit TextInput(std::string sourceName);

    // The next bytes of the file (after any decompression). Throws PoseSendError (input) as soon
    // as they are plainly not text: a NUL byte with text after it (NULs at the very end are
    // padding, as some loggers write), UTF-16 without a byte-order mark, mostly control bytes in
    // the first KiB; or when the text passes ActiveInputLimits().textBytes.
    void append(std::string_view bytes);

    // The whole text, without its byte-order mark or trailing NUL padding. Throws as append
    // does for what only the end shows.
    std::string finish();

  private:
    enum class Encoding { undecided, bytes, utf16LittleEndian, utf16BigEndian };
    static constexpr std::size_t kHeadBytes = 1024;

    void decide();
    void decodeUtf16(std::string_view bytes);
    void addText(std::string_view text);
    void checkHead();
    void nulFound();
    [[noreturn]] void refuseNul() const;
    // The message after the source's name, and the line the text has reached when `withLine`.
    [[noreturn]] void refuse(const std::string& message, bool withLine) const;
    [[noreturn]] void refuseAs(const std::string& message, bool withLine) const;
    std::string tooMuchText() const;

    std::string sourceName_;
    Encoding encoding_ = Encoding::undecided;
    std::string undecided_;  // the first bytes, until they show the byte-order mark or none
    std::string text_;
    std::string head_;  // the first kHeadBytes of text, NULs and all
    bool headChecked_ = false;
    // A NUL with text after it was found before the first KiB was in: refused once it is, so
    // that the message can tell UTF-16 without its mark.
    bool nulInText_ = false;
    std::uint64_t pendingNuls_ = 0;  // NULs after the text so far: padding, if nothing follows
    std::string oddByte_;            // half a UTF-16 code unit
    char16_t highSurrogate_ = 0;
};

}  // namespace posesend
