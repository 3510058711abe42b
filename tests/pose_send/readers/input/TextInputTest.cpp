// The text of a flight file as it is read: the same whether the bytes come whole or one at a
// time, as a pipe may hand them over.
#include "TextInput.h"

#include <gtest/gtest.h>

#include <string>

#include "ExpectError.h"
#include "InputLimits.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

using namespace std::string_literals;

// Stands for a single append of all the bytes. It cannot be used as a step, as the loop in Read
// would never move on.
constexpr std::size_t kWhole = 0;

std::string Read(const std::string& bytes, std::size_t chunk) {
    TextInput input("f");
    if (chunk == kWhole) {
        input.append(bytes);
    } else {
        // substr shortens the last piece to what is left, so 5 bytes in chunks of 2 go in as 2, 2
        // and 1. For empty input nothing is appended here, while kWhole appends an empty string
        // once.
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            input.append(std::string_view(bytes).substr(at, chunk));
        }
    }
    return input.finish();
}

// The message TextInput refuses `bytes` with, or "" when it takes them.
std::string Refusal(const std::string& bytes, std::size_t chunk) {
    // Read covers both append and finish, so a refusal counts whichever of them throws it. Another
    // type of exception is not caught and fails the test.
    try {
        Read(bytes, chunk);
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::input);
        return error.what();
    }
    return "";
}

std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string bytes;
    for (char c : ascii) {
        // The braces make a string of these two characters; parentheses would call the constructor
        // that takes a count and a character. "a" becomes 61 00 in little-endian order and 00 61
        // in big-endian. No byte-order mark is added, so callers put one in front where they want
        // it.
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// The odd sizes split byte-order marks and UTF-16 units between two appends, and 2 can part the
// halves of a surrogate pair, so the decoder has to carry its state from one call to the next.
const std::size_t kChunks[] = {kWhole, 1, 2, 3, 7};

TEST(TextInput, KeepsTextWhateverItsEncodingAndMakesUtf16Utf8) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // The surrogates D83D DE00 join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in
    // UTF-8. A lone surrogate and a last odd byte each become U+FFFD, and the "a" between them
    // survives. Literals with NULs inside need the s suffix, as a plain one would end at the first
    // NUL.
    const Case cases[] = {
        {"plain", "0 0 0 1 1 1\n", "0 0 0 1 1 1\n"},
        {"empty", "", ""},
        {"UTF-8 with its mark", "\xef\xbb\xbftime\n", "time\n"},
        {"Latin-1, as it is", "HFPLTPILOT:J\xf6rg M\xfcller\n", "HFPLTPILOT:J\xf6rg M\xfcller\n"},
        {"a start like a mark", "\xef\xbb", "\xef\xbb"},
        {"NUL padding at the end", "time\n0\n\0\0\0\0"s, "time\n0\n"},
        {"UTF-16 LE", "\xff\xfe" + Utf16("a,b\r\n", true), "a,b\r\n"},
        {"UTF-16 BE", "\xfe\xff" + Utf16("a,b\n", false), "a,b\n"},
        {"UTF-16 beyond ASCII", "\xff\xfe\xe9\x00\xac\x20=\xd8\x00\xde"s,
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"UTF-16 broken: a lone surrogate, half a unit",
         "\xff\xfe\x00\xdc"
         "a\x00"
         "b"s,
         "\xef\xbf\xbd"
         "a\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : kChunks) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            EXPECT_EQ(Read(c.bytes, chunk), c.text);
        }
    }
}

TEST(TextInput, RefusesWhatIsPlainlyNotTextAtOnce) {
    const std::string utf16Hint =
        "f: UTF-16 text without a byte-order mark: save the file as UTF-8, or as UTF-16 with its "
        "byte-order mark";
    // What is neither text nor a format of bytes is none that pose-send reads.
    const std::string none =
        "; it is none of the formats pose-send reads (pose-send --help "
        "formats lists them)";
    std::string controls(2000, '\x01');
    // 600 of 1024 bytes are control characters, more than half, with ordinary letters making up
    // the rest of the part that is judged.
    std::string mostlyControls = std::string(600, '\x1b') + std::string(424, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"NULs only", std::string(5000, '\0'),
         "f:1: not a text file: a NUL byte at its start" + none},
        {"a NUL amid the text", "time,lat\n0,4\0007\n1,48\n"s,
         "f:2: not a text file: a NUL byte with text after it" + none},
        {"NUL padding and then text", "time\n\0\0\0\0x"s,
         "f:2: not a text file: a NUL byte with text after it" + none},
        {"UTF-16 LE without its mark", Utf16("time,lat,lon\n", true), utf16Hint},
        {"UTF-16 BE without its mark", Utf16("time,lat,lon\n", false), utf16Hint},
        {"control bytes", controls,
         "f: not a text file: its first 1024 bytes are mostly control characters" + none},
        {"mostly control bytes", mostlyControls,
         "f: not a text file: its first 1024 bytes are mostly control characters" + none},
        {"a short file of control bytes",
         "\x1b\x1b\x1b"
         "a",
         "f: not a text file: its first 4 bytes are mostly control characters" + none},
        {"UTF-16 with its mark, holding a NUL", "\xff\xfe" + Utf16("a\nb", true) + "\0\0c\0"s,
         "f:2: not a text file: a NUL byte with text after it" + none},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : kChunks) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            // The message, with its line and byte count, must not depend on where the chunks
            // happen to end.
            EXPECT_EQ(Refusal(c.bytes, chunk), c.message);
        }
    }
}

// The limit counts the text after decoding and stops the reading when it is passed, however
// the bytes come.
TEST(TextInput, StopsAtTheTextLimitAsItIsRead) {
    ScopedInputLimits lowered({10, 100});
    EXPECT_EQ(ActiveInputLimits().textBytes, 10u);
    // Ten bytes just fit. The UTF-16 input is 22 bytes long with its mark but decodes to ten, and
    // five characters with five NULs also make ten: the padding counts although it is dropped from
    // the result.
    EXPECT_EQ(Read("0123456789", kWhole), "0123456789");
    EXPECT_EQ(Read("\xff\xfe" + Utf16("0123456789", true), 3), "0123456789");
    EXPECT_EQ(Read("01234\0\0\0\0\0"s, kWhole), "01234");
    for (std::size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        const std::string message = "f: more than 10 bytes of text (the most pose-send reads)";
        EXPECT_EQ(Refusal("0123456789a", chunk), message);
        EXPECT_EQ(Refusal("\xff\xfe" + Utf16("0123456789a", true), chunk), message);
        EXPECT_EQ(Refusal("01234\0\0\0\0\0\0"s, chunk), message);
    }
    {
        // A nested limit replaces the outer one until its block ends, and the check after the
        // block shows the 10 restored. The input is 3145728 bytes and one more, and the message
        // gives the limit in MiB.
        ScopedInputLimits inner({std::uint64_t{3} << 20, 5});
        EXPECT_EQ(Refusal(std::string((3 << 20) + 1, 'a'), kWhole),
                  "f: more than 3 MiB of text (the most pose-send reads)");
    }
    EXPECT_EQ(ActiveInputLimits().textBytes, 10u);

    // Standard input that goes on past the limit is pointed at the live relay.
    TextInput input("stdin");
    // The refusal has to come from append itself, since a stream that goes on would never get as
    // far as finish.
    ExpectError(PoseSendError::Kind::input,
                "stdin: more than 10 bytes of text (the most pose-send reads); for a stream "
                "that goes on, use --live stdin",
                [&] { input.append("0123456789a"); });
}

}  // namespace
}  // namespace posesend
