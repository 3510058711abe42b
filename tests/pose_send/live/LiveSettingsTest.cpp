// --live's value read by the registry's rows, named back, and the ports the sender must not
// take.
#include "LiveSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ExpectError.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

TEST(LiveSettings, EachKindIsReadAndNamedBackInFull) {
    struct Case {
        std::string text;
        LiveKind kind;
        std::string address;
        std::uint16_t port;
        std::string name;
    };
    const Case cases[] = {
        {"udp:49004", LiveKind::udp, "127.0.0.1", 49004, "udp:127.0.0.1:49004"},
        {"udp:0.0.0.0:5000", LiveKind::udp, "0.0.0.0", 5000, "udp:0.0.0.0:5000"},
        {"udp:65535", LiveKind::udp, "127.0.0.1", 65535, "udp:127.0.0.1:65535"},
        {"tcp:phone.local:10110", LiveKind::tcp, "phone.local", 10110, "tcp:phone.local:10110"},
        {"tcp:192.168.1.30:30003", LiveKind::tcp, "192.168.1.30", 30003, "tcp:192.168.1.30:30003"},
        {"stdin", LiveKind::standardInput, "", 0, "stdin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LiveSettings settings = ParseLiveSource(c.text);
        EXPECT_EQ(settings.kind, c.kind);
        // The stdin row has no address or port; its empty address skips both checks.
        if (!c.address.empty()) {
            EXPECT_EQ(settings.address, c.address);
            EXPECT_EQ(settings.port, c.port);
        }
        EXPECT_EQ(LiveSourceName(settings), c.name);
        EXPECT_FALSE(settings.delay || settings.timeout) << "the options beside --live set those";
    }
}

// The command line's tests have the messages of most mistakes; these are the registry's own.
TEST(LiveSettings, TextThatNoRowReadsIsRefusedWithEveryForm) {
    // The tail shared by the messages for text that is no source at all. It lists the forms of all
    // kinds, so a new kind or a changed syntax alters these expected messages too.
    const std::string forms =
        "give udp:[ADDR:]PORT, tcp:HOST:PORT, xplane:HOST[:PORT], gpsd[:HOST[:PORT]] or stdin";
    struct Case {
        std::string text;
        std::string message;
    };
    // The first four are refused with the full list of forms; matching is case-sensitive, so UDP:
    // is unknown. The last three start with a known prefix and fail on what follows it, so their
    // messages speak of the port or the host alone. In tcp:a:b:1 the extra colon leaves no clear
    // split into host and port.
    const Case cases[] = {
        {"", "--live: \"\" is not a source: " + forms},
        {"stdinx", "--live: \"stdinx\" is not a source: " + forms},
        {"stdin:5", "--live: \"stdin:5\" is not a source: " + forms},
        {"UDP:49004", "--live: \"UDP:49004\" is not a source: " + forms},
        {"udp:-1", "--live: \"-1\" is not a port (1 to 65535)"},
        {"udp:4.9", "--live: \"4.9\" is not a port (1 to 65535)"},
        {"tcp:a:b:1",
         "--live: \"tcp:a:b:1\" names no host and port: give tcp:HOST:PORT, such as "
         "tcp:127.0.0.1:30003 (IPv4 or a name)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectError(PoseSendError::Kind::usage, c.message, [&] { ParseLiveSource(c.text); });
    }
}

// The sender must not listen where it sends, nor on the plug-in's own port, on this machine.
TEST(LiveSettings, PortsThatWouldFeedTheSenderItselfAreRefused) {
    struct Case {
        std::string source;
        std::uint16_t destinationPort;
        bool destinationIsLocal;
        std::string message;  // empty: taken
    };
    const Case cases[] = {
        {"udp:49003", 49003, true,
         "--live: port 49003 is the plug-in's own on this machine; listen on another, such as "
         "udp:49004, and have the program send there"},
        {"udp:0.0.0.0:49003", 49010, true,
         "--live: port 49003 is the plug-in's own on this machine; listen on another, such as "
         "udp:49004, and have the program send there"},
        {"udp:49010", 49010, true,
         "--live: port 49010 is where --to sends on this machine: pose-send would feed itself; "
         "listen on another port"},
        {"udp:49004", 49003, true, ""},
        // The simulator on another machine: this one's ports are free.
        {"udp:49003", 49003, false, ""},
        {"stdin", 49003, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " to port " + std::to_string(c.destinationPort));
        LiveSettings settings = ParseLiveSource(c.source);
        // An accepted source has no message to compare: the check must simply not throw, and the
        // continue keeps the row away from ExpectError, which wants an exception.
        if (c.message.empty()) {
            EXPECT_NO_THROW(CheckLivePort(settings, c.destinationPort, c.destinationIsLocal));
            continue;
        }
        ExpectError(PoseSendError::Kind::usage, c.message,
                    [&] { CheckLivePort(settings, c.destinationPort, c.destinationIsLocal); });
    }
}

}  // namespace
}  // namespace posesend
