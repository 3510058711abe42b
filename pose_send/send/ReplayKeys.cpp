#include "ReplayKeys.h"

#include <optional>

namespace posesend {

namespace {

constexpr char kEscape = '\x1b';

std::optional<ReplayKey> PlainKey(char c) {
    switch (c) {
        case ' ':
            return ReplayKey::pauseOrResume;
        case '0':
            return ReplayKey::toStart;
        case ']':
            return ReplayKey::faster;
        case '[':
            return ReplayKey::slower;
        case '=':
            return ReplayKey::normalSpeed;
        case 'q':
        case 'Q':
            return ReplayKey::quit;
        case '?':
            return ReplayKey::help;
        default:
            return std::nullopt;
    }
}

// The key of a cursor or editing sequence, by its final byte (ESC [ A, ESC O A, and the same
// with modifiers, ESC [ 1 ; 5 C) or, for ESC [ n ~, by its first number.
std::optional<ReplayKey> SequenceKey(char final, std::string_view parameters) {
    switch (final) {
        case 'C':
            return ReplayKey::forward10;
        case 'D':
            return ReplayKey::back10;
        case 'A':
            return ReplayKey::forward60;
        case 'B':
            return ReplayKey::back60;
        case 'H':
            return ReplayKey::toStart;
        case 'F':
            return ReplayKey::toEnd;
        case '~':
            break;
        default:
            return std::nullopt;
    }
    std::string_view number = parameters.substr(0, parameters.find(';'));
    if (number == "1" || number == "7") {
        return ReplayKey::toStart;
    }
    if (number == "4" || number == "8") {
        return ReplayKey::toEnd;
    }
    if (number == "5") {
        return ReplayKey::forward60;
    }
    if (number == "6") {
        return ReplayKey::back60;
    }
    return std::nullopt;
}

// The length of the escape sequence at the start of `text` (which starts with Esc), 0 when it
// is not complete yet. A sequence of another kind is taken whole and ignored.
std::size_t SequenceLength(std::string_view text, std::optional<ReplayKey>& key) {
    if (text.size() < 2) {
        return 0;
    }
    char introducer = text[1];
    if (introducer == 'O') {
        // SS3: one final byte.
        if (text.size() < 3) {
            return 0;
        }
        key = SequenceKey(text[2], {});
        return 3;
    }
    if (introducer != '[') {
        // Alt with a key, or Esc then a key: the key is read on its own.
        return 1;
    }
    // CSI: parameter bytes, intermediate bytes, one final byte.
    std::size_t end = 2;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3f) {
        ++end;
    }
    if (end == text.size()) {
        return 0;
    }
    char final = text[end];
    if (final >= 0x40 && final <= 0x7e) {
        key = SequenceKey(final, text.substr(2, end - 2));
    }
    return end + 1;
}

}  // namespace

std::vector<ReplayKey> TerminalKeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<ReplayKey> keys;
    std::size_t at = 0;
    while (at < pending_.size()) {
        std::string_view rest = std::string_view(pending_).substr(at);
        if (rest.front() != kEscape) {
            if (std::optional<ReplayKey> key = PlainKey(rest.front())) {
                keys.push_back(*key);
            }
            ++at;
            continue;
        }
        std::optional<ReplayKey> key;
        std::size_t length = SequenceLength(rest, key);
        if (length == 0) {
            break;
        }
        if (length == 1 && rest.size() > 1 && rest[1] == kEscape) {
            // Esc pressed twice.
            keys.push_back(ReplayKey::quit);
        }
        if (key) {
            keys.push_back(*key);
        }
        at += length;
    }
    pending_.erase(0, at);
    // A sequence is a few bytes; anything longer is not one and is dropped.
    if (pending_.size() > 32) {
        pending_.clear();
    }
    return keys;
}

std::vector<ReplayKey> TerminalKeyDecoder::idle() {
    std::vector<ReplayKey> keys;
    if (pending_ == std::string(1, kEscape)) {
        keys.push_back(ReplayKey::quit);
    }
    pending_.clear();
    return keys;
}

bool ConsoleKey(std::uint16_t virtualKey, char32_t character, ReplayKey& key) {
    switch (virtualKey) {
        case 0x1b:  // VK_ESCAPE
            key = ReplayKey::quit;
            return true;
        case 0x21:  // VK_PRIOR
        case 0x26:  // VK_UP
            key = ReplayKey::forward60;
            return true;
        case 0x22:  // VK_NEXT
        case 0x28:  // VK_DOWN
            key = ReplayKey::back60;
            return true;
        case 0x23:  // VK_END
            key = ReplayKey::toEnd;
            return true;
        case 0x24:  // VK_HOME
            key = ReplayKey::toStart;
            return true;
        case 0x25:  // VK_LEFT
            key = ReplayKey::back10;
            return true;
        case 0x27:  // VK_RIGHT
            key = ReplayKey::forward10;
            return true;
        default:
            break;
    }
    if (character == 0 || character > 0x7f) {
        return false;
    }
    std::optional<ReplayKey> plain = PlainKey(static_cast<char>(character));
    if (plain) {
        key = *plain;
    }
    return plain.has_value();
}

}  // namespace posesend
