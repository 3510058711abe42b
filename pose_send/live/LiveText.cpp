/*
 * Builds the relay's texts from a LiveStatus snapshot and from received bytes, keeping no state of
 * its own. The status line is put together from small helpers, and the first state that applies
 * chooses its form: connection trouble, nothing received, ended, silent, then normal running.
 * Values that are not known yet are left out or shown as "-".
 */
#include "LiveText.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace posesend {

namespace {

// "connection refused, again in 7 s", counting down in whole seconds.
std::string Connection(const LiveStatus& status) {
    if (!status.retryIn) {
        return status.condition;
    }
    // Rounded up, and at least 1, so the countdown never shows 0: 6.2 gives 7 and 0.3 gives 1. The
    // 1e-9 keeps a hair over 7 from showing as 8.
    double seconds = std::max(1.0, std::ceil(*status.retryIn - 1e-9));
    return status.condition + ", again in " + FormatFixed(seconds, 0) + " s";
}

std::string Counts(const LiveStatus& status) {
    return std::to_string(status.received) + " in, " + std::to_string(status.dropped) + " dropped";
}

std::string Sent(const LiveStatus& status) {
    return "sent " + std::to_string(status.sent);
}

// "following 4CA2D1 RYR12AB, last position 0.8 s ago; ", for a stream that follows one.
std::string Following(const LiveStatus& status, bool withAge) {
    // Brings its own "; " or nothing at all, so callers can join it in without a test.
    if (status.following.empty()) {
        return {};
    }
    std::string text = "following " + status.following;
    if (withAge && status.positionAge) {
        text += ", last position " + FormatFixed(*status.positionAge, 1) + " s ago";
    }
    return text + "; ";
}

}  // namespace

std::string FormatLiveStatus(const LiveStatus& status) {
    // Short enough for an 80-column terminal with counts of five digits (a stream's whom and
    // connection come on top).
    if (!status.condition.empty()) {
        // Before anything has come, counts of nothing would only crowd the line.
        bool nothingYet = status.received == 0 && status.dropped == 0;
        // "last pose held" is said only if a pose has come. Lines dropped before the first pose
        // still bring the counts in.
        return "live " + status.source + ": " + Connection(status) +
               (status.received == 0 ? std::string("; ") : ", last pose held; ") +
               Following(status, true) + (nothingYet ? std::string() : Counts(status) + "; ") +
               Sent(status);
    }
    if (status.received == 0) {
        return "live " + status.source + ": waiting for the first pose, " +
               std::to_string(status.dropped) + " dropped; " + Following(status, false) +
               Sent(status);
    }
    // Tested before the silence, since an input that has ended is silent as well and would be
    // reported as merely quiet.
    if (status.ended) {
        return "live " + status.source + " ended, last pose held; " + Counts(status) + "; " +
               Sent(status);
    }
    if (status.silentFor) {
        return "live: no input for " + FormatFixed(*status.silentFor, 1) + " s, last pose held; " +
               Following(status, false) + Counts(status) + "; " + Sent(status);
    }
    // A "-" keeps the line's shape while a value is missing. Age and delay are held in seconds and
    // shown in milliseconds: 0.076 becomes 76.
    std::string rate = status.inputRate ? FormatFixed(*status.inputRate, 1) : std::string("-");
    std::string age = status.age ? FormatFixed(*status.age * 1000, 0) : std::string("-");
    return "live " + Following(status, true) + rate + "/s, " + Counts(status) + ", age " + age +
           " ms, delay " + FormatFixed(status.delay * 1000, 0) + " ms; " + Sent(status);
}

std::string FormatLiveSummary(const LiveStatus& status) {
    std::string text = "; live from " + status.source + ": " + std::to_string(status.received) +
                       (status.received == 1 ? " pose" : " poses") + " received";
    if (status.inputRate) {
        text += " (" + FormatFixed(*status.inputRate, 1) + " a second)";
    }
    return text + ", " + std::to_string(status.dropped) + " dropped, delay " +
           FormatFixed(status.delay, 3) + " s";
}

// The limit counts input bytes, not characters written: 40 control bytes can take 160 characters.
std::string ShownText(std::string_view bytes) {
    constexpr std::size_t kShown = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then pass the test
        // for control bytes below.
        auto byte = static_cast<unsigned char>(bytes[i]);
        switch (byte) {
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            // Escaped so that a quote in the data cannot be taken for the closing one, nor a
            // backslash for an escape.
            case '"':
            case '\\':
                text += '\\';
                text += static_cast<char>(byte);
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    constexpr const char* kDigits = "0123456789abcdef";
                    // The high four bits come first, then the low four: 0x1b gives 1 and b, so
                    // \x1b.
                    text += "\\x";
                    text += kDigits[byte >> 4];
                    text += kDigits[byte & 15];
                } else {
                    text += static_cast<char>(byte);
                }
        }
    }
    text += '"';
    // The count is of the whole input: 100 bytes show the first 40, then "(100 bytes)". Exactly 40
    // get no note.
    if (bytes.size() > kShown) {
        text += " (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text;
}

}  // namespace posesend
