// The checks made once the file named on the command line is read: they are the user's
// mistakes too, each named in full.
#include "SourceFromOptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PoseSendError.h"

namespace posesend {
namespace {

// The options are parsed outside the try block, so only a refusal by MakeSource can satisfy a
// case; one thrown while parsing the command line would fail the test.
TEST(SourceFromOptions, FileMistakesAreNamedInFull) {
    // Named for this process, so that runs side by side do not share it.
    std::string base = ::testing::TempDir() + "source-" + std::to_string(getpid());
    std::string goodFile = base + ".csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before MakeSource opens it. Its single row makes a recording of no length, so a start
    // at 10 s lies past the end at 0:00.0.
    std::ofstream(goodFile) << "0 0 298 37.6188 -122.375 4\n";
    struct Case {
        std::vector<std::string> arguments;
        PoseSendError::Kind kind;
        std::string message;
    };
    // Nothing is ever created under the bare base name, so a path below it is sure not to exist.
    const Case cases[] = {
        {{"--file", goodFile, "--start", "10"},
         PoseSendError::Kind::usage,
         "--start: 0:10.0 is past the end of the recording at 0:00.0"},
        {{"--file", base + "/missing.csv"},
         PoseSendError::Kind::failure,
         "cannot open \"" + base + "/missing.csv\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Options options = ParseCommandLine(c.arguments).options;
        std::vector<std::string> warnings;
        try {
            std::vector<std::string> notes;
            MakeSource(options, warnings, notes);
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // The message is a std::string, so this compares the characters and not two pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
    std::remove(goodFile.c_str());
}

}  // namespace
}  // namespace posesend
