// pose-send --ui: the page's API driven by an HTTP client against the real program serving on
// loopback, the poses it plays received by a UDP socket.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

using nlohmann::json;

// Port 0 in the zeroed address makes bind pick an unused port, and getsockname reads back which
// one. The probe is closed so that the program under test can bind that number itself.
std::uint16_t FreeTcpPort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// A GPX track northwards at one fix a second, its latitude telling its time.
std::string LongTrack(int seconds) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    // The bound is inclusive, so LongTrack(600) writes 601 fixes and lasts 600 seconds. The minute
    // field comes from i / 60 within one fixed hour, so seconds has to stay below 3600 for the
    // times to be valid.
    for (int i = 0; i <= seconds; ++i) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"%.6f\" lon=\"11.000000\"><ele>1000</ele>"
                      "<time>2024-05-01T12:%02d:%02dZ</time></trkpt>\n",
                      47.0 + i * 0.0001, i / 60, i % 60);
        text += line;
    }
    return text + "</trkseg></trk></gpx>\n";
}

// Mirrors the formula in LongTrack, so a latitude can be turned into a replay position: 100 s
// gives 47.01. It takes fractions too, for a pose held between two fixes.
double LatitudeAt(double seconds) {
    return 47.0 + seconds * 0.0001;
}

// pose-send --ui on a free port, sending to `receiver`, ended with Ctrl-C at the end.
class PageProcess {
  public:
    // Starts the program, then asks for its state every 20 ms until something answers, so tests
    // never race its start-up. After 10 s it stops waiting without an error, and the test's own
    // first request then shows the failure.
    explicit PageProcess(Receiver& receiver)
        : port_(FreeTcpPort()), child_(LaunchOf(port_, receiver)), client_("127.0.0.1", port_) {
        client_.set_connection_timeout(5);
        client_.set_read_timeout(10);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!client_.Get("/api/state") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Runs on a failed ASSERT as well, since that only returns from the test body. Tests declare
    // the Receiver before the page, so the program is ended while its destination still exists.
    ~PageProcess() {
        child_.signal(SIGINT);
        child_.finish();
    }
    PageProcess(const PageProcess&) = delete;
    PageProcess& operator=(const PageProcess&) = delete;

    std::uint16_t port() const { return port_; }
    httplib::Client& client() { return client_; }

    // The result is empty when no HTTP answer came back, so it may only be dereferenced once a
    // response is certain.
    httplib::Result post(const std::string& path, const json& body) {
        return client_.Post(path.c_str(), body.dump(), "application/json");
    }
    // Gives a null json when the request got no answer, which is different from an object with
    // missing fields.
    json state() {
        httplib::Result result = client_.Get("/api/state");
        return result ? json::parse(result->body) : json();
    }
    // The state once `done` holds of it, within a bound.
    json stateWhen(const std::function<bool(const json&)>& done) {
        // On timeout the last state seen is returned as it is, with no failure reported. Callers
        // therefore check the condition again on what they get back.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        json state = this->state();
        while (!done(state) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state = this->state();
        }
        return state;
    }

  private:
    // Static because it is called from the constructor's initialiser list, before the object is
    // complete. It may use only its arguments.
    static Launch LaunchOf(std::uint16_t port, const Receiver& receiver) {
        Launch launch;
        launch.arguments = {"--ui",   "127.0.0.1:" + std::to_string(port),
                            "--rate", "50",
                            "--to",   receiver.destination()};
        return launch;
    }

    // Members are initialised in this order, whatever the initialiser list says: child_ and
    // client_ both read port_, so it must stay first.
    std::uint16_t port_;
    Child child_;
    httplib::Client client_;
};

// What the request gets back, written as it stands on a socket of its own: the status line
// and the rest.
std::string RawRequest(std::uint16_t port, const std::string& request) {
    int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An empty answer can still be cut with substr(0, 12), so a failed connection shows up as a
    // status mismatch in the test.
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return "";
    }
    ::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    pollfd wait{connection, POLLIN, 0};
    // The timeout bounds each wait for more bytes, not the whole exchange.
    while (poll(&wait, 1, kReceiveTimeoutMs) > 0) {
        ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
        // A server may keep the connection open after answering, so waiting for it to close could
        // cost a full timeout. The end of the headers plus one closing brace is enough here: the
        // callers look only at the status line and a short JSON error.
        if (answer.find("\r\n\r\n") != std::string::npos && answer.find("}") != std::string::npos) {
            break;
        }
    }
    close(connection);
    return answer;
}

TEST(UiProcess, AnUploadedFlightPlaysPausesSeeksAndChangesSpeed) {
    Receiver receiver;
    PageProcess page(receiver);
    httplib::Result upload = page.client().Post("/api/flight?name=north.gpx", LongTrack(600),
                                                "application/octet-stream");
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200) << upload->body;
    json flight = json::parse(upload->body);
    EXPECT_EQ(flight["name"], "north.gpx");
    EXPECT_NE(flight["info"].get<std::string>().find("north.gpx: GPX, 601 fixes"),
              std::string::npos)
        << flight["info"];
    EXPECT_DOUBLE_EQ(flight["duration"].get<double>(), 600);
    ASSERT_GE(flight["track"].size(), 2u);
    // The second value of a track point is its latitude, so the last one must be that of 600 s,
    // 47.06.
    EXPECT_DOUBLE_EQ(flight["track"].back()[1].get<double>(), LatitudeAt(600));
    EXPECT_FALSE(receiver.receive(200)) << "nothing goes out before Play";

    // Seeking before Play starts the replay there.
    ASSERT_EQ(page.post("/api/seek", {{"to", 100}})->status, 200);
    ASSERT_EQ(page.post("/api/play", json::object())->status, 200);
    std::optional<std::string> first = receiver.receive();
    ASSERT_TRUE(first);
    // Value 3 of a datagram is the latitude. The tolerance of 0.0005 degrees is five seconds of
    // track, leaving room for the replay to move on after Play.
    EXPECT_NEAR(readDatagram(*first)[3], LatitudeAt(100), 0.0001 * 5);

    ASSERT_EQ(page.post("/api/pause", json::object())->status, 200);
    // The state is polled because the answer to the request need not mean that the loop has
    // already paused.
    json paused = page.stateWhen([](const json& s) { return s["paused"] == true; });
    ASSERT_EQ(paused["paused"], true);
    double heldAt = paused["position"].get<double>();
    // The loop goes on sending the pose it holds.
    receiver.receiveAll(3);
    // The three datagrams read just before may have been queued in the socket before the pause
    // took hold, so only these next three are compared with the held position.
    std::vector<std::string> held = receiver.receiveAll(3);
    ASSERT_EQ(held.size(), 3u);
    for (const std::string& datagram : held) {
        // 1e-6 degrees is a hundredth of a second of track, so a replay still running would soon
        // leave this tolerance.
        EXPECT_NEAR(readDatagram(datagram)[3], LatitudeAt(heldAt), 1e-6) << datagram;
    }

    ASSERT_EQ(page.post("/api/seek", {{"to", 400}})->status, 200);
    // An exact comparison works only because the replay is paused: a running one could pass 400
    // between two polls. The relative seek that follows relies on the same, 400 - 10 = 390.
    json sought = page.stateWhen([](const json& s) { return s["position"] == 400.0; });
    EXPECT_DOUBLE_EQ(sought["position"].get<double>(), 400);
    ASSERT_EQ(page.post("/api/seek", {{"by", -10}})->status, 200);
    EXPECT_DOUBLE_EQ(
        page.stateWhen([](const json& s) { return s["position"] == 390.0; })["position"], 390);

    ASSERT_EQ(page.post("/api/speed", {{"speed", 16}})->status, 200);
    ASSERT_EQ(page.post("/api/play", json::object())->status, 200);
    // From 390 to 420 is 30 s of flight, about 2 s at speed 16. At normal speed it would outlast
    // the 10 s bound of stateWhen, so this also proves that the speed took effect.
    json fast = page.stateWhen([](const json& s) { return s["position"].get<double>() > 420; });
    EXPECT_EQ(fast["speed"], 16.0);
    EXPECT_EQ(fast["paused"], false);
    EXPECT_GT(fast["position"].get<double>(), 420);
    EXPECT_GT(fast["sent"].get<int>(), 0);
    EXPECT_EQ(fast["destination"], receiver.destination());
    ASSERT_TRUE(fast["pose"].is_object());

    // Out of bounds, the speed stays as it was, with the reason.
    httplib::Result tooFast = page.post("/api/speed", {{"speed", 5000}});
    EXPECT_EQ(tooFast->status, 400);
    EXPECT_EQ(page.state()["speed"], 16.0);
}

TEST(UiProcess, ABadUploadIsRefusedWithTheCommandLinesMessageAndTheFlightBeforeKept) {
    Receiver receiver;
    PageProcess page(receiver);
    // Loads a flight of 60 s first, so that the refused upload has something to leave untouched.
    // The duration at the end tells the two apart.
    ASSERT_EQ(page.client().Post("/api/flight?name=good.gpx", LongTrack(60), "text/xml")->status,
              200);
    std::string directory = makeTempDirectory();
    // The second data row has latitude 95, beyond the pole, so the file is refused for its content
    // and not for its format.
    std::string bad = "time,lat,lon,elev\n0,47,11,500\n1,95,11,500\n";
    std::string path = writeFile(directory, "bad.csv", bad);
    Finished cli = runPoseSend({"--file", path, "--to", receiver.destination()});
    ASSERT_NE(cli.exitStatus, 0);
    // The name carries a Windows path, of which only the last part may appear in the message.
    httplib::Result upload =
        page.client().Post("/api/flight?name=C:\\flights\\bad.csv", bad, "text/csv");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 400);
    // The same words, with the file's name alone for its path.
    std::string message = json::parse(upload->body)["error"];
    // Takes the program's prefix off the error output. What remains must begin with the path,
    // because the next line replaces exactly path.size() characters from the start:
    // "<directory>/bad.csv: ..." becomes "bad.csv: ...".
    std::string expected = cli.err.substr(std::string("pose-send: ").size());
    expected.replace(0, path.size(), "bad.csv");
    EXPECT_EQ(message + "\n", expected);
    EXPECT_DOUBLE_EQ(page.state()["duration"].get<double>(), 60);
}

TEST(UiProcess, RequestsFromElsewhereAreRefused) {
    Receiver receiver;
    PageProcess page(receiver);
    std::string own = "127.0.0.1:" + std::to_string(page.port());
    std::string local = "localhost:" + std::to_string(page.port());
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The requests are written out by hand because an HTTP client adds a Host header of its own.
    // Each refused case breaks one condition, and the last two show that both spellings of the
    // page's own address are accepted, even with no flight loaded.
    const Case cases[] = {
        {"a name another site points here",
         "GET / HTTP/1.1\r\nHost: evil.example:" + std::to_string(page.port()) + "\r\n\r\n", "403"},
        {"no Host at all", "GET /api/state HTTP/1.0\r\n\r\n", "403"},
        {"a cross-origin change",
         "POST /api/play HTTP/1.1\r\nHost: " + own +
             "\r\nOrigin: http://evil.example\r\nContent-Length: "
             "2\r\n\r\n{}",
         "403"},
        {"another site by its fetch",
         "POST /api/pause HTTP/1.1\r\nHost: " + own +
             "\r\nSec-Fetch-Site: cross-site\r\nContent-Length: "
             "2\r\n\r\n{}",
         "403"},
        {"the page itself by localhost",
         "POST /api/pause HTTP/1.1\r\nHost: " + local + "\r\nOrigin: http://" + local +
             "\r\nSec-Fetch-Site: same-origin\r\nContent-Length:"
             " 2\r\n\r\n{}",
         "200"},
        {"the page itself", "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "200"},
    };
    for (const Case& test : cases) {
        std::string answer = RawRequest(page.port(), test.request);
        // Twelve characters cover "HTTP/1.1 " and the three digits of the status. The HTTP/1.0
        // request is expected to be answered as HTTP/1.1 too.
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + test.status) << test.what << "\n"
                                                                                << answer;
    }
    // An upload past the limit is refused from its length, before a byte of it is read.
    std::string huge =
        RawRequest(page.port(), "POST /api/flight?name=huge.gpx HTTP/1.1\r\nHost: " + own +
                                    "\r\nContent-Length: 1073741825\r\n\r\n");
    // The announced length is 2^30 + 1, one byte over 1 GiB, and no body is ever sent. An answer
    // can therefore come only from the headers.
    EXPECT_EQ(huge.substr(0, 12), "HTTP/1.1 413") << huge;
    EXPECT_NE(huge.find("huge.gpx: more than 1 GiB of text"), std::string::npos) << huge;
    EXPECT_EQ(page.state()["loaded"], false);
}

TEST(UiProcess, AnAddressOrPortItCannotTakeIsAUsageError) {
    Finished result = runPoseSend({"--ui", "127.0.0.1:99999"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--ui: \"99999\" is not a port (1 to 65535)"), std::string::npos)
        << result.err;
    // The address after --ui is optional: "--file" has to be read here as the next option and not
    // as an address, or the message about the page would not appear.
    Finished withFile = runPoseSend({"--ui", "--file", "x.gpx"});
    EXPECT_EQ(withFile.exitStatus, 2);
    EXPECT_NE(withFile.err.find("--ui takes its flights from the page"), std::string::npos)
        << withFile.err;
}

}  // namespace
}  // namespace posesend_process
