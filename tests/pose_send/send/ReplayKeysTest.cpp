#include "ReplayKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posesend {
namespace {

using Keys = std::vector<ReplayKey>;
using K = ReplayKey;

TEST(ReplayKeys, TerminalBytesAndTheSequencesOfEachKey) {
    struct Case {
        const char* bytes;
        Keys keys;
    };
    for (const Case& c : {
             Case{" ", {K::pauseOrResume}},
             {"\x1b[C\x1b[D\x1b[A\x1b[B", {K::forward10, K::back10, K::forward60, K::back60}},
             // Application cursor mode, as some terminals send after a full-screen program.
             {"\x1bOC\x1bOD\x1bOA\x1bOB", {K::forward10, K::back10, K::forward60, K::back60}},
             {"\x1b[5~\x1b[6~", {K::forward60, K::back60}},
             {"\x1b[H\x1bOH\x1b[1~\x1b[7~0",
              {K::toStart, K::toStart, K::toStart, K::toStart, K::toStart}},
             {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {K::toEnd, K::toEnd, K::toEnd, K::toEnd}},
             // With Shift or Ctrl held.
             {"\x1b[1;5C\x1b[1;2D", {K::forward10, K::back10}},
             {"][=qQ?", {K::faster, K::slower, K::normalSpeed, K::quit, K::quit, K::help}},
             // Keys that steer nothing, and sequences of other keys (F1, Insert, a mouse
             // report), are passed over whole.
             {"ax\r\n\x1bOP\x1b[2~\x1b[<0;12;5M ", {K::pauseOrResume}},
             {"\x1b\x1b", {K::quit}},
         }) {
        TerminalKeyDecoder decoder;
        EXPECT_EQ(decoder.feed(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(ReplayKeys, ASequenceCutBetweenReadsAndEscAlone) {
    TerminalKeyDecoder decoder;
    EXPECT_EQ(decoder.feed("\x1b"), Keys{});
    EXPECT_EQ(decoder.feed("["), Keys{});
    EXPECT_EQ(decoder.feed("1;5"), Keys{});
    EXPECT_EQ(decoder.feed("C "), (Keys{K::forward10, K::pauseOrResume}));
    // Esc with nothing after it is Esc once the reader has waited.
    EXPECT_EQ(decoder.feed("\x1b"), Keys{});
    EXPECT_EQ(decoder.idle(), Keys{K::quit});
    EXPECT_EQ(decoder.idle(), Keys{});
    // An unfinished sequence at a pause is dropped, not taken for Esc.
    EXPECT_EQ(decoder.feed("\x1b["), Keys{});
    EXPECT_EQ(decoder.idle(), Keys{});
    EXPECT_EQ(decoder.feed("C"), Keys{});
    // Bytes that never end a sequence do not pile up.
    EXPECT_EQ(decoder.feed("\x1b[" + std::string(100, '1')), Keys{});
    EXPECT_EQ(decoder.feed(" "), Keys{K::pauseOrResume});
}

TEST(ReplayKeys, WindowsConsoleKeys) {
    struct Case {
        std::uint16_t virtualKey;
        char32_t character;
        bool isKey;
        ReplayKey key;
    };
    for (const Case& c : {Case{0x20, U' ', true, K::pauseOrResume},
                          {0x27, 0, true, K::forward10},
                          {0x25, 0, true, K::back10},
                          {0x26, 0, true, K::forward60},
                          {0x21, 0, true, K::forward60},
                          {0x28, 0, true, K::back60},
                          {0x22, 0, true, K::back60},
                          {0x24, 0, true, K::toStart},
                          {0x30, U'0', true, K::toStart},
                          {0x23, 0, true, K::toEnd},
                          {0xdd, U']', true, K::faster},
                          {0xdb, U'[', true, K::slower},
                          {0xbb, U'=', true, K::normalSpeed},
                          {0x51, U'q', true, K::quit},
                          {0x1b, 0x1b, true, K::quit},
                          {0xbf, U'?', true, K::help},
                          {0x41, U'a', false, K::quit},
                          {0x10, 0, false, K::quit},  // Shift alone
                          {0x51, U'\u00e9', false, K::quit}}) {
        ReplayKey key = K::help;
        EXPECT_EQ(ConsoleKey(c.virtualKey, c.character, key), c.isKey) << c.virtualKey;
        if (c.isKey) {
            EXPECT_EQ(key, c.key) << c.virtualKey;
        }
    }
}

TEST(ReplayKeys, TheHelpLineFitsAnEightyColumnTerminal) {
    EXPECT_LE(kReplayKeysHelp.size(), 79u);
}

}  // namespace
}  // namespace posesend
