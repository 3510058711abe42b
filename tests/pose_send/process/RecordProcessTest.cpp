// What a run keeps and writes: --record after each way of ending (SIGKILL included: what was
// flushed is a readable table), a live session recorded and replayed, --write of a flight in
// each format read back.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// A file that cannot be opened gives an empty string, so a caller may poll for a table that
// pose-send has not created yet.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The rows of a timed table pose-send wrote: time and the six numbers, as written.
std::vector<std::vector<double>> Rows(const std::string& table) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    // On an empty text the header stays empty and this check fails. It is an EXPECT because an
    // ASSERT returns without a value, which this function cannot do.
    EXPECT_EQ(line, "time,lat,lon,elev,heading,pitch,roll");
    while (std::getline(lines, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) {
            // strtod gives 0 for a cell that is no number, so the caller's comparison has to
            // notice; an empty last cell is dropped by getline and fails the count below.
            row.push_back(std::strtod(cell.c_str(), nullptr));
        }
        EXPECT_EQ(row.size(), 7u) << line;
        rows.push_back(row);
    }
    return rows;
}

// Counts line ends, so the header is one and a last line still being written is not counted.
std::size_t LinesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Roll, pitch, heading, latitude, longitude, elevation, the order of a datagram. The table puts
// the position first and reverses the angles, so 1.5 is first here and last in a row.
const std::vector<std::string> kPose = {"1.5", "-2", "298", "37.6188", "-122.375", "4"};

std::vector<std::string> WithPose(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), kPose.begin(), kPose.end());
    return arguments;
}

TEST(PoseSendRecord, APoseIsKeptAtTheRecordRateAndAFileThatExistsNeedsForce) {
    std::string directory = makeTempDirectory();
    std::string path = directory + "/pose.csv";
    Receiver receiver;
    Finished finished =
        runPoseSend(WithPose({"--to", receiver.destination(), "--count", "100", "--rate", "100",
                              "--record", path, "--record-rate", "10"}));
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // The table grows under the .part name and gets its own name only when the run ends in order.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::vector<std::vector<double>> rows = Rows(Contents(path));
    // 0.99 s at 10 rows a second, and the last pose sent.
    ASSERT_GE(rows.size(), 10u);
    // Rows at 0, 0.1 and so on to 0.9 s make ten, and the pose at 0.99 s makes eleven; the bounds
    // leave one either way for timing.
    ASSERT_LE(rows.size(), 12u);
    for (const std::vector<double>& row : rows) {
        EXPECT_EQ(std::vector<double>(row.begin() + 1, row.end()),
                  (std::vector<double>{37.6188, -122.375, 4, 298, -2, 1.5}));
    }
    EXPECT_EQ(rows.front()[0], 0);
    // Also empties the socket: the same receiver must show below that the refused run sent
    // nothing.
    EXPECT_EQ(receiver.receiveAll(100).size(), 100u);

    std::string before = Contents(path);
    finished =
        runPoseSend(WithPose({"--to", receiver.destination(), "--count", "1", "--record", path}));
    EXPECT_EQ(finished.exitStatus, 2);
    EXPECT_EQ(finished.err.rfind("pose-send: --record: \"" + path + "\" exists; give --force", 0),
              0u)
        << finished.err;
    EXPECT_EQ(Contents(path), before);
    EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    finished = runPoseSend(
        WithPose({"--to", receiver.destination(), "--count", "1", "--record", path, "--force"}));
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // One row, where the table had at least ten: --force replaces the file and does not append.
    EXPECT_EQ(Rows(Contents(path)).size(), 1u);
}

TEST(PoseSendRecord, EveryWayOfEndingKeepsWhatWasSent) {
    std::string directory = makeTempDirectory();
    // A process can catch SIGINT and SIGTERM and finish its table; after SIGKILL it runs no more
    // code.
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        std::string path = directory + "/run-" + std::to_string(signal) + ".csv";
        Receiver receiver;
        Launch launch;
        launch.arguments =
            WithPose({"--to", receiver.destination(), "--rate", "200", "--record", path});
        Child child(launch);
        // Once a second's rows are flushed, the run is ended.
        for (int i = 0; i < 1000 && LinesIn(Contents(path + ".part")) < 22; ++i) {
            ASSERT_TRUE(receiver.receive());
        }
        child.signal(signal);
        Finished finished = child.finish();
        std::string kept = signal == SIGKILL ? path + ".part" : path;
        EXPECT_EQ(std::filesystem::exists(path), signal != SIGKILL) << finished.err;
        std::vector<std::vector<double>> rows = Rows(Contents(kept));
        EXPECT_GE(rows.size(), 21u);
        // A killed run's table replays as it stands.
        Finished info = runPoseSend({"--info", kept});
        EXPECT_EQ(info.exitStatus, 0) << info.err;
    }
}

TEST(PoseSendRecord, ALiveSessionRecordedReplaysAsItWasSent) {
    std::string directory = makeTempDirectory();
    std::string lines;
    for (int i = 0; i < 20; ++i) {
        // Longitude and elevation change on each line, so no two lines are the same pose; the last
        // has elevation 600 + 19 = 619.
        lines += "0 0 90 47.2 " + std::to_string(11.3 + i * 0.0001) + " " +
                 std::to_string(600 + i) + "\n";
    }
    std::string path = directory + "/live.csv";
    Receiver live;
    Launch launch;
    launch.stdinPath = writeFile(directory, "lines.txt", lines);
    launch.arguments = {
        "--live",   "stdin", "--exit-at-end", "--delay", "0", "--to", live.destination(),
        "--record", path,    "--record-rate", "1000"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    std::vector<std::string> relayed;
    while (std::optional<std::string> datagram = live.receive(200)) {
        relayed.push_back(*datagram);
    }
    std::vector<std::vector<double>> rows = Rows(Contents(path));
    ASSERT_FALSE(rows.empty());
    // Each row is a pose that went out, in order.
    std::size_t at = 0;
    // The search resumes after the datagram that matched the row before, since at is not reset.
    // Datagrams between two recorded rows are passed over; a row out of order finds no match and
    // leaves at at the end, so the rows after it fail too.
    for (const std::vector<double>& row : rows) {
        bool found = false;
        for (; at < relayed.size() && !found; ++at) {
            std::vector<double> sent = readDatagram(relayed[at]);
            found = sent == std::vector<double>{row[6], row[5], row[4], row[1], row[2], row[3]};
        }
        EXPECT_TRUE(found) << "a row that was not sent: elevation " << row[3];
    }
    EXPECT_EQ(rows.back()[3], 619);
}

TEST(PoseSendWrite, AFlightWrittenInEachFormatReadsBackToTheSamePoses) {
    std::string directory = makeTempDirectory();
    std::string fixture = std::string(POSE_FLIGHTS_DIR) + "/gpx-1.1.gpx";
    Finished direct = runPoseSend({"--file", fixture, "--write", "-"});
    ASSERT_EQ(direct.exitStatus, 0) << direct.err;
    std::vector<std::vector<double>> expected = Rows(direct.out);
    ASSERT_GE(expected.size(), 3u);
    for (const char* name : {"out.csv", "out.gpx", "out.kml"}) {
        SCOPED_TRACE(name);
        std::string path = directory + "/" + name;
        Finished written = runPoseSend({"--file", fixture, "--write", path});
        EXPECT_EQ(written.exitStatus, 0) << written.err;
        EXPECT_EQ(written.out, "") << "nothing is sent, and nothing said";
        Finished back = runPoseSend({"--file", path, "--write", "-"});
        ASSERT_EQ(back.exitStatus, 0) << back.err;
        std::vector<std::vector<double>> rows = Rows(back.out);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i][0], expected[i][0], 1e-6);
            // A GPX track keeps no attitude: it is derived again, the same way.
            for (std::size_t field = 1; field < 7; ++field) {
                // The position, fields 1 to 3, must come back exactly, as a tolerance of 0 allows
                // no difference; the angles, fields 4 to 6, may differ by 1e-6.
                EXPECT_NEAR(rows[i][field], expected[i][field], field <= 3 ? 0 : 1e-6)
                    << "row " << i << " field " << field;
            }
        }
    }
    // out.kml is left from the loop above, so --write has to refuse it just as --record does.
    Finished again = runPoseSend({"--file", fixture, "--write", directory + "/out.kml"});
    EXPECT_EQ(again.exitStatus, 2);
    EXPECT_NE(again.err.find("exists; give --force"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace posesend_process
