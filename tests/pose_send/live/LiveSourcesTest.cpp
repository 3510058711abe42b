// The registry of live sources: a row for every kind, prefixes that never take another row's
// text, and inputs made by the rows that receive what their kind sends, with the options of a
// file the row admits.
#include "LiveSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ListenSocket.h"
#include "LiveArrivals.h"
#include "LiveInput.h"
#include "PoseSendError.h"
#include "RawSocket.h"
#include "StreamSocket.h"
#include "UdpLiveInput.h"

namespace posesend {
namespace {

using testing_live::MakeMailbox;
using testing_live::TakeUntil;

TEST(LiveSources, EveryKindHasOneRowAndNoPrefixTakesAnothersText) {
    std::set<LiveKind> kinds;
    for (const LiveSource& source : kLiveSources) {
        SCOPED_TRACE(std::string(source.syntax));
        EXPECT_TRUE(kinds.insert(source.kind).second) << "a second row of one kind";
        EXPECT_EQ(&LiveSourceOf(source.kind), &source);
        EXPECT_TRUE(source.syntax.starts_with(source.prefix));
        // Each row's own text finds that row, whatever the rows before it, its optional parts
        // given ("gpsd:HOST:PORT") or not ("gpsd").
        std::string full(source.syntax);
        std::erase_if(full, [](char c) { return c == '[' || c == ']'; });
        EXPECT_EQ(FindLiveSource(full), &source);
        EXPECT_EQ(FindLiveSource(source.syntax.substr(0, source.syntax.find('['))), &source);
        for (std::string_view option : source.admits) {
            EXPECT_TRUE(option.starts_with("--")) << option;
            EXPECT_TRUE(source.takes(option));
        }
        EXPECT_FALSE(source.takes("--loop"));
    }
    for (LiveKind kind : {LiveKind::udp, LiveKind::standardInput, LiveKind::tcp, LiveKind::xplane,
                          LiveKind::gpsd}) {
        EXPECT_EQ(kinds.count(kind), 1u);
    }
    for (const char* text : {"", "std", "stdinx", "udp", "serial:/dev/ttyUSB0", " udp:49004"}) {
        EXPECT_EQ(FindLiveSource(text), nullptr) << text;
    }
    EXPECT_EQ(FindLiveSource("stdin:"), &LiveSourceOf(LiveKind::standardInput))
        << "the row reads, and refuses, what follows its name";
}

void SendTo(std::uint16_t port, const std::string& datagram) {
    RawSocket socket = OpenRawSocket(SOCK_DGRAM);
    ASSERT_NE(socket, kNoRawSocket);
    sockaddr_in address = LoopbackAddress(port);
    sendto(socket, datagram.data(), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<const sockaddr*>(&address), sizeof address);
    CloseRawSocket(socket);
}

TEST(LiveSources, TheUdpRowsInputListensWhereTheSettingsSay) {
    LiveInputSettings settings;
    settings.live = ParseLiveSource("udp:127.0.0.1:49004");
    settings.live.port = 0;  // any free port, for the test
    std::unique_ptr<LiveInput> input = MakeLiveInput(settings, 49003, true);
    auto* udp = dynamic_cast<UdpLiveInput*>(input.get());
    ASSERT_NE(udp, nullptr);
    auto mailbox = MakeMailbox();
    input->start(mailbox);
    SendTo(udp->port(), "1 2 3 47.5 11.25 600");
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].pose.elevation, 600);
    input->stop();
}

// An ADS-B receiver's messages through the TCP row: --aircraft picks the one followed, and its
// pressure altitudes go to sea level with --qnh, as a file's would.
TEST(LiveSources, TheTcpRowsInputTakesTheFilesOptionsItAdmits) {
    ListenSocket server("127.0.0.1", 0, 4);
    LiveInputSettings settings;
    settings.live = ParseLiveSource("tcp:127.0.0.1:" + std::to_string(server.localPort()));
    settings.aircraft = "4CA2D1";
    settings.heights.qnh = 1030;
    std::unique_ptr<LiveInput> input = MakeLiveInput(settings, 49003, true);
    auto mailbox = MakeMailbox();
    input->start(mailbox);
    {
        std::unique_ptr<StreamSocket> peer = server.acceptPeer();
        std::string text =
            "MSG,3,1,1,4CA2D1,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,,35000,,,"
            "53.4,-6.27,,,0,0,0,0\n"
            "MSG,3,1,1,400F01,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,,1000,,,"
            "51.47,-0.45,,,0,0,0,0\n"
            "MSG,3,1,1,4CA2D1,1,2024/01/01,12:00:01.000,2024/01/01,12:00:01.000,,35100,,,"
            "53.41,-6.27,,,0,0,0,0\n";
        peer->sendBytes(text.data(), static_cast<int>(text.size()));
        std::vector<LiveArrival> taken = TakeUntil(*mailbox, 2);
        ASSERT_EQ(taken.size(), 2u) << (mailbox->failure() ? mailbox->failure()->what() : "");
        EXPECT_NEAR(taken[0].pose.latitude, 53.4, 1e-9);
        EXPECT_NEAR(taken[1].pose.latitude, 53.41, 1e-9);
        EXPECT_NEAR(taken[0].pose.elevation, PressureToSeaLevel(35000 * 0.3048, 1030), 1e-6);
        EXPECT_GT(taken[0].pose.elevation, 35000 * 0.3048) << "a high QNH: higher than written";
    }
    input->stop();
}

TEST(LiveSources, APortTheSenderMustNotTakeIsRefusedBeforeAnythingIsBound) {
    LiveInputSettings settings;
    settings.live = ParseLiveSource("udp:49003");
    try {
        MakeLiveInput(settings, 49003, true);
        ADD_FAILURE() << "made";
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::usage);
        EXPECT_TRUE(std::string(error.what()).starts_with("--live: port 49003 is the plug-in's"))
            << error.what();
    }
}

TEST(LiveSources, OnlyThisMachinesAddressesAreItsOwn) {
    EXPECT_TRUE(IsThisMachine("127.0.0.1"));
#if !defined(_WIN32)
    // A documentation address, on no machine (Wine binds it all the same).
    EXPECT_FALSE(IsThisMachine("192.0.2.1"));
#endif
}

}  // namespace
}  // namespace posesend
