/*
 * Turns the raw bytes of a file, handed over in pieces of any size, into one checked string.
 * append holds back the first bytes until decide has picked an encoding; from then on bytes go to
 * addText directly, or through decodeUtf16 first. addText applies the size limit, the NUL rules
 * and the check of the first KiB, so decoded text is judged like any other. finish settles what is
 * still open at the end and moves the text out, so it is called once, after the last append.
 */
#include "TextInput.h"

#include <algorithm>
#include <utility>

#include "InputLimits.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LittleEndianMark = "\xff\xfe";
constexpr std::string_view kUtf16BigEndianMark = "\xfe\xff";
constexpr char32_t kReplacement = 0xfffd;

// Bytes from 0x80 up do not count as control, so Latin-1 or UTF-8 letters are not held against a
// file.
bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f;
}

// Most byte pairs with one NUL and one other byte: ASCII written as UTF-16.
bool LooksLikeUtf16(std::string_view bytes) {
    std::size_t pairs = std::min(bytes.size(), std::size_t{1024}) / 2;
    std::size_t halfNul = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        halfNul += (bytes[2 * i] == '\0') != (bytes[2 * i + 1] == '\0') ? 1 : 0;
    }
    // At least three quarters of the pairs: of 4 pairs, 3 are enough (12 >= 12) and 2 are not.
    // Below two pairs there is too little to judge.
    return pairs >= 2 && halfNul * 4 >= pairs * 3;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

}  // namespace

TextInput::TextInput(std::string sourceName) : sourceName_(std::move(sourceName)) {}

void TextInput::append(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (encoding_ == Encoding::undecided) {
        // Up to three more bytes are added each time, so a mark split over several calls is still
        // seen; what lies beyond them stays in bytes.
        undecided_.append(bytes.substr(0, kUtf8Mark.size()));
        bytes.remove_prefix(std::min(bytes.size(), kUtf8Mark.size()));
        if (undecided_.size() < kUtf8Mark.size() && !undecided_.empty() &&
            (kUtf8Mark.starts_with(undecided_) || kUtf16LittleEndianMark.starts_with(undecided_) ||
             kUtf16BigEndianMark.starts_with(undecided_))) {
            return;  // the start of a byte-order mark, or of a very short file
        }
        // decide passes the held bytes on first, so the rest of this call follows them in order.
        decide();
    }
    if (encoding_ == Encoding::bytes) {
        addText(bytes);
    } else {
        decodeUtf16(bytes);
    }
}

std::string TextInput::finish() {
    if (encoding_ == Encoding::undecided) {
        decide();
    }
    // Input that stops inside a UTF-16 unit or surrogate pair leaves half a character; one
    // replacement character stands for it.
    if (!oddByte_.empty() || highSurrogate_ != 0) {
        oddByte_.clear();
        highSurrogate_ = 0;
        std::string replacement;
        AppendUtf8(replacement, kReplacement);
        addText(replacement);
    }
    // A file under 1 KiB never fills the head, so the check and the refusal of a NUL that addText
    // put off are made up for here.
    checkHead();
    if (nulInText_) {
        refuseNul();
    }
    return std::move(text_);
}

void TextInput::decide() {
    std::string first = std::exchange(undecided_, {});
    std::string_view view = first;
    if (view.starts_with(kUtf8Mark)) {
        encoding_ = Encoding::bytes;
        view.remove_prefix(kUtf8Mark.size());
    } else if (view.starts_with(kUtf16LittleEndianMark)) {
        encoding_ = Encoding::utf16LittleEndian;
        view.remove_prefix(kUtf16LittleEndianMark.size());
    } else if (view.starts_with(kUtf16BigEndianMark)) {
        encoding_ = Encoding::utf16BigEndian;
        view.remove_prefix(kUtf16BigEndianMark.size());
    } else {
        encoding_ = Encoding::bytes;
    }
    if (encoding_ == Encoding::bytes) {
        addText(view);
    } else {
        decodeUtf16(view);
    }
}

void TextInput::decodeUtf16(std::string_view bytes) {
    std::string decoded;
    decoded.reserve(bytes.size());
    bool little = encoding_ == Encoding::utf16LittleEndian;
    auto unit = [little](unsigned char a, unsigned char b) {
        return static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    auto take = [&](char16_t u) {
        // A high surrogate waits in highSurrogate_, across calls if need be. D83D then DE00 gives
        // 0x10000 + (0x3d << 10) + 0x200 = U+1F600. If no low one follows, the high one becomes a
        // replacement character and u is then handled on its own.
        if (highSurrogate_ != 0) {
            char16_t high = std::exchange(highSurrogate_, 0);
            if (u >= 0xdc00 && u <= 0xdfff) {
                AppendUtf8(decoded, 0x10000 + ((char32_t{high} - 0xd800) << 10) + (u - 0xdc00));
                return;
            }
            AppendUtf8(decoded, kReplacement);
        }
        if (u >= 0xd800 && u <= 0xdbff) {
            highSurrogate_ = u;
        } else if (u >= 0xdc00 && u <= 0xdfff) {
            AppendUtf8(decoded, kReplacement);
        } else {
            AppendUtf8(decoded, u);
        }
    };
    // The byte left from the last call pairs with the first one here; otherwise every later unit
    // would be shifted by one byte.
    if (!oddByte_.empty() && !bytes.empty()) {
        take(unit(static_cast<unsigned char>(oddByte_[0]), static_cast<unsigned char>(bytes[0])));
        oddByte_.clear();
        bytes.remove_prefix(1);
    }
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        take(unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
    }
    if (i < bytes.size()) {
        oddByte_.assign(1, bytes[i]);
    }
    addText(decoded);
}

void TextInput::addText(std::string_view text) {
    // head_ takes the text with its NULs and goes on filling after a NUL was found, since
    // refuseNul looks for the UTF-16 pattern in it.
    if (head_.size() < kHeadBytes) {
        head_.append(text.substr(0, kHeadBytes - head_.size()));
        if (head_.size() == kHeadBytes) {
            checkHead();
        }
    }
    if (nulInText_) {
        if (head_.size() == kHeadBytes) {
            refuseNul();
        }
        return;
    }
    const std::uint64_t limit = ActiveInputLimits().textBytes;
    while (!text.empty()) {
        // NULs are only a count until something follows them. They count towards the limit too, so
        // endless padding is stopped.
        if (pendingNuls_ > 0) {
            if (text.find_first_not_of('\0') != std::string_view::npos) {
                nulFound();
                return;
            }
            pendingNuls_ += text.size();
            if (text_.size() + pendingNuls_ > limit) {
                refuse(tooMuchText(), false);
            }
            return;
        }
        std::size_t nul = text.find('\0');
        std::string_view part = text.substr(0, nul);
        if (text_.size() + part.size() > limit) {
            refuse(tooMuchText(), false);
        }
        text_.append(part);
        if (nul == std::string_view::npos) {
            return;
        }
        // With no text before it a NUL cannot be trailing padding, so a file of NULs alone is
        // refused as well.
        if (text_.empty()) {
            nulFound();
            return;
        }
        // For "ab" and two NULs, text_ holds "ab", this NUL makes the count 1, and the next turn
        // adds the last one for 2.
        pendingNuls_ = 1;
        text.remove_prefix(nul + 1);
    }
}

std::string TextInput::tooMuchText() const {
    // Standard input is read whole before anything is sent; a stream that never ends is what
    // the live relay is for.
    return TooMuchTextMessage() +
           (sourceName_ == "stdin" ? "; for a stream that goes on, use --live stdin" : "");
}

void TextInput::nulFound() {
    nulInText_ = true;
    if (head_.size() == kHeadBytes) {
        refuseNul();
    }
}

void TextInput::checkHead() {
    if (headChecked_) {
        return;
    }
    headChecked_ = true;
    std::size_t control = 0;
    std::size_t counted = 0;
    for (char c : head_) {
        // NULs are left out of both counts, so that UTF-16 without its mark can reach refuseNul
        // and get the message made for it.
        if (c != '\0') {
            ++counted;
            control += IsControl(static_cast<unsigned char>(c)) ? 1 : 0;
        }
    }
    // More than half: 3 controls in 5 bytes refuse (6 > 5), 2 in 4 do not. An empty file gives 0 >
    // 0 and passes.
    if (control * 2 > counted) {
        refuse("not a text file: its first " + std::to_string(head_.size()) +
                   " bytes are mostly control characters",
               false);
    }
}

void TextInput::refuseNul() const {
    if (encoding_ == Encoding::bytes && LooksLikeUtf16(head_)) {
        refuse(
            "UTF-16 text without a byte-order mark: save the file as UTF-8, or as UTF-16 "
            "with its byte-order mark",
            false);
    }
    refuse("not a text file: a NUL byte " +
               std::string(text_.empty() ? "at its start" : "with text after it"),
           true);
}

void TextInput::refuse(const std::string& message, bool withLine) const {
    if (message.starts_with("not a text file")) {
        // Neither text nor one of the formats of bytes: none that pose-send reads.
        refuseAs(message +
                     "; it is none of the formats pose-send reads (pose-send --help "
                     "formats lists them)",
                 withLine);
    }
    refuseAs(message, withLine);
}

void TextInput::refuseAs(const std::string& message, bool withLine) const {
    std::string where = sourceName_;
    if (withLine) {
        where += ':' + std::to_string(std::count(text_.begin(), text_.end(), '\n') + 1);
    }
    throw PoseSendError(PoseSendError::Kind::input, where + ": " + message);
}

}  // namespace posesend
