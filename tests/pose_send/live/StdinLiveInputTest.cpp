// The standard-input reader on a real pipe, written into as a program writes into pose-send's
// standard input.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LiveArrivals.h"
#include "StdinLiveInput.h"

namespace posesend {
namespace {

using testing_live::MakeMailbox;
using testing_live::TakeUntil;
using testing_live::WaitFor;

// A pipe the test writes into as a program writes into pose-send's standard input.
class Pipe {
  public:
    Pipe() {
#if defined(_WIN32)
        int made = _pipe(ends_, 1 << 20, _O_BINARY);
#else
        int made = pipe(ends_);
#endif
        if (made != 0) {
            throw std::runtime_error("no pipe");
        }
    }
    ~Pipe() {
        closeWrite();
        Close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const {
        return ends_[0];
    }
    void write(const std::string& text) {
#if defined(_WIN32)
        long written = _write(ends_[1], text.data(), static_cast<unsigned>(text.size()));
#else
        long written = static_cast<long>(::write(ends_[1], text.data(), text.size()));
#endif
        ASSERT_EQ(written, static_cast<long>(text.size()));
    }
    void closeWrite() {
        if (ends_[1] >= 0) {
            Close(ends_[1]);
            ends_[1] = -1;
        }
    }

  private:
    static void Close(int descriptor) {
#if defined(_WIN32)
        _close(descriptor);
#else
        close(descriptor);
#endif
    }

    int ends_[2] = {-1, -1};
};

TEST(StdinLiveInput, UsesEachLineAsItComesAndEndsWithTheInput) {
    Pipe pipe;
    StdinLiveInput input(pipe.readEnd());
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    pipe.write("0 0 298 37.6188 -122.375 4\n");
    // The first line is there before the next is written: nothing waits for more input.
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].pose.elevation, 4);
    // A line in two writes, a bad line, a line too long, and a last line without its end.
    pipe.write("0 0 298 37.6188 -12");
    pipe.write("2.375 5\r\n0 0 abc 1 1 1\n" +
               std::string(StdinLiveInput::kMaxLineLength + 10, '7') +
               "\n0 0 298 37.6188 -122.375 6");
    pipe.closeWrite();
    taken = TakeUntil(*mailbox, 2, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].pose.elevation, 5);
    EXPECT_EQ(taken[1].pose.elevation, 6);
    EXPECT_EQ(mailbox->dropped(), 2u);
    EXPECT_TRUE(mailbox->ended());
    EXPECT_FALSE(mailbox->failure());
    std::vector<std::string> warnings = mailbox->takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "stdin:3: field 3 (heading): \"abc\" is not a number; further ones "
              "are dropped without a word and counted in the status");
    input.stop();
}

// What gpspipe -r writes: gpsd's own JSON reports first, then the receiver's NMEA.
TEST(StdinLiveInput, ReadsNmeaAndSkipsGpsdsJsonLines) {
    std::ifstream file(std::string(POSE_FLIGHTS_DIR) + "/nmea-new-year.nmea", std::ios::binary);
    std::ostringstream nmea;
    nmea << file.rdbuf();
    Pipe pipe;
    StdinLiveInput input(pipe.readEnd());
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    pipe.write(R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3})"
               "\n"
               R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/ttyACM0"}]})"
               "\n"
               R"({"class":"WATCH","enable":true,"json":false,"nmea":true,"raw":0})"
               "\n" +
               nmea.str());
    pipe.closeWrite();
    // The three JSON lines and the log's own three bad sentences are dropped.
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 3, 6);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].pose.elevation, 600);
    EXPECT_EQ(taken[2].pose.elevation, 620);
    ASSERT_TRUE(taken[0].stamp && taken[1].stamp);
    EXPECT_NEAR(*taken[1].stamp - *taken[0].stamp, 0.7, 1e-6);
    EXPECT_EQ(mailbox->dropped(), 6u);
    EXPECT_FALSE(mailbox->failure());
    std::vector<std::string> warnings = mailbox->takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "stdin:1: skipped a JSON line (gpsd's report, which gpspipe -r writes among the "
              "NMEA); further ones are dropped without a word and counted in the status");
    EXPECT_TRUE(mailbox->following().starts_with("NMEA fixes (GP)")) << mailbox->following();
    input.stop();
}

TEST(StdinLiveInput, AHeaderItCannotReadFailsTheInput) {
    Pipe pipe;
    StdinLiveInput input(pipe.readEnd());
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    pipe.write("time,lat,lon\n0,47,11\n1,47,11\n");
    ASSERT_TRUE(WaitFor([&] { return mailbox->failure().has_value(); }));
    EXPECT_EQ(mailbox->failure()->kind(), PoseSendError::Kind::input);
    EXPECT_STREQ(mailbox->failure()->what(), "stdin:1: the header names no elevation column");
    input.stop();
}

}  // namespace
}  // namespace posesend
