// The gpsd input against a stand-in for gpsd on loopback: it must ask for JSON (?WATCH) on each
// connection, then read the TPV fixes among the other reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ListenSocket.h"
#include "LiveArrivals.h"
#include "LiveInput.h"
#include "LiveSources.h"
#include "SocketException.h"
#include "TimeText.h"

namespace posesend {
namespace {

using testing_live::MakeMailbox;
using testing_live::TakeUntil;

// The first line the client sends.
std::string FirstLine(StreamSocket& peer) {
    // Reading one byte at a time takes nothing beyond the newline from the connection. The newline
    // is consumed but not returned, and the loop also ends after 200 characters or when a receive
    // gives no byte, returning what came so far.
    std::string line;
    char c = 0;
    while (line.size() < 200 && peer.receiveBytes(&c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

void Send(StreamSocket& peer, const std::string& text) {
    peer.sendBytes(text.data(), static_cast<int>(text.size()));
}

// The second counts from 10, so 0 gives 10:20:10 and the sum has the two digits an ISO time needs.
// The two heights differ on purpose: the elevation a test sees tells which one was taken.
std::string Tpv(int second, double latitude) {
    return R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":"2025-06-01T10:20:)" +
           std::to_string(10 + second) + R"(.000Z","lat":)" + std::to_string(latitude) +
           R"(,"lon":11.35,"altHAE":652.5,"altMSL":605.5,"track":10.5,"speed":30})" + "\n";
}

TEST(GpsdLiveInput, AsksForJsonOnEachConnectionAndFollowsTheFixes) {
    // Port 0 lets the system pick a free port, so the source text is built from the port the
    // server reports. The server listens before the input starts, so its first attempt finds
    // somebody there.
    ListenSocket server("127.0.0.1", 0, 4);
    LiveInputSettings settings;
    settings.live = ParseLiveSource("gpsd:127.0.0.1:" + std::to_string(server.localPort()));
    EXPECT_EQ(LiveSourceName(settings.live),
              "gpsd:127.0.0.1:" + std::to_string(server.localPort()));
    std::unique_ptr<LiveInput> input = LiveSourceOf(LiveKind::gpsd).make(settings);
    auto mailbox = MakeMailbox();
    input->start(mailbox);

    // The peer is destroyed at the end of each round, which closes the connection. The second
    // accept therefore succeeds only if the input connects again by itself.
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE("connection " + std::to_string(connection));
        std::unique_ptr<StreamSocket> peer = server.acceptPeer();
        // gpsd speaks first, then reads the watch.
        Send(*peer, R"({"class":"VERSION","release":"3.22","proto_major":3,"proto_minor":14})"
                    "\n");
        EXPECT_EQ(FirstLine(*peer), R"(?WATCH={"enable":true,"json":true})");
        // A SKY report longer than a line of NMEA may be is read, and skipped.
        std::string sky = R"({"class":"SKY","satellites":[)";
        for (int i = 0; i < 80; ++i) {
            sky += R"({"PRN":)" + std::to_string(i) +
                   R"(,"el":45.0,"az":180.0,"ss":40.0,"used":true},)";
        }
        // The last satellite closes the list without a trailing comma, so the report stays valid
        // JSON. With 80 entries of about 54 bytes before it, the line runs to some 4300 bytes.
        sky += R"({"PRN":99}]})"
               "\n";
        Send(*peer, R"({"class":"DEVICES","devices":[]})"
                    "\n" +
                        std::string(R"({"class":"TPV","mode":1})") + "\n" + sky + Tpv(0, 47.26) +
                        Tpv(1, 47.27));
        std::vector<LiveArrival> taken = TakeUntil(*mailbox, 2, connection == 0 ? 1 : 2);
        ASSERT_EQ(taken.size(), 2u);
        // The first fix of either connection must be marked as a restart, not just that of the
        // second.
        EXPECT_TRUE(taken[0].restart);
        EXPECT_EQ(taken[0].pose.elevation, 605.5);
        EXPECT_NEAR(taken[1].pose.latitude, 47.27, 1e-9);
        EXPECT_EQ(taken[0].stamp, ParseIsoDateTime("2025-06-01T10:20:10Z"));
        EXPECT_EQ(mailbox->dropped(), connection + 1u);  // the TPV without a fix, only
    }
    input->stop();
}

TEST(GpsdLiveInput, TheSourceHasItsDefaults) {
    LiveSettings plain = ParseLiveSource("gpsd");
    EXPECT_EQ(plain.kind, LiveKind::gpsd);
    EXPECT_EQ(LiveSourceName(plain), "gpsd:127.0.0.1:2947");
    EXPECT_EQ(LiveSourceName(ParseLiveSource("gpsd:pi.local")), "gpsd:pi.local:2947");
    EXPECT_EQ(LiveSourceName(ParseLiveSource("gpsd:10.0.0.2:3000")), "gpsd:10.0.0.2:3000");
    // In turn: an empty host, an empty host before a port, one part too many, and a word that
    // merely begins with the name of the source.
    for (const char* text : {"gpsd:", "gpsd::2947", "gpsd:a:1:2", "gpsdx"}) {
        EXPECT_THROW(ParseLiveSource(text), PoseSendError) << text;
    }
}

}  // namespace
}  // namespace posesend
