// The base socket's operations, makeIpv4Address and servicePort, through the classes that
// derive from NetSocket.
#include "NetSocket.h"

#if !defined(_WIN32)
#include <netdb.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DatagramSocket.h"
#include "NetTestSupport.h"
#include "StreamSocket.h"

namespace {

TEST(NetSocket, DestructorClosesTheDescriptor) {
    // Declared outside the block because the number is checked after the socket that owned it is
    // gone.
    SocketHandle descriptor = socket_platform::kInvalidHandle;
    {
        const DatagramSocket socket;
        descriptor = socket.nativeHandle();
        ASSERT_TRUE(IsDescriptorOpen(descriptor));
    }
    EXPECT_FALSE(IsDescriptorOpen(descriptor));
}

TEST(NetSocket, UnboundSocketReportsAnyAddressAndPortZero) {
    const DatagramSocket socket;
#if defined(_WIN32)
    // Winsock gives no name for a socket that is bound to nothing.
    EXPECT_EQ(ThrownMessage([&] { socket.localAddress(); }),
              WithSystemText("Fetch of local address failed (getsockname())", EINVAL));
    EXPECT_EQ(ThrownMessage([&] { socket.localPort(); }),
              WithSystemText("Fetch of local port failed (getsockname())", EINVAL));
#else
    EXPECT_EQ(socket.localAddress(), "0.0.0.0");
    EXPECT_EQ(socket.localPort(), 0);
#endif
}

TEST(NetSocket, BindPortBindsAnyLocalAddress) {
    DatagramSocket socket;
    // Port 0 asks the system to pick a free port, so the test can expect only that the port is no
    // longer zero.
    socket.bindPort(0);
    EXPECT_EQ(socket.localAddress(), "0.0.0.0");
    EXPECT_NE(socket.localPort(), 0);
}

TEST(NetSocket, BindAddressBindsThatAddressAndPort) {
    // A definite number is needed here: with port 0 the test could not tell whether the requested
    // port was the one used.
    const std::uint16_t port = FreeUdpPort();
    DatagramSocket socket;
    socket.bindAddress(kLoopback, port);
    EXPECT_EQ(socket.localAddress(), kLoopback);
    EXPECT_EQ(socket.localPort(), port);
}

TEST(NetSocket, FailedBindLeavesTheSocketOpenUnboundAndUsable) {
    // The holder has its port on every local address, so the any-address bind and the loopback
    // bind below both collide with it.
    const DatagramSocket holder(0);
    DatagramSocket socket;
    EXPECT_EQ(ThrownMessage([&] { socket.bindPort(holder.localPort()); }),
              WithSystemText("Set of local port failed (bind())", EADDRINUSE));
    EXPECT_EQ(ThrownMessage([&] { socket.bindAddress(kLoopback, holder.localPort()); }),
              WithSystemText("Set of local address and port failed (bind())", EADDRINUSE));
    EXPECT_TRUE(IsDescriptorOpen(socket.nativeHandle()));
#if defined(_WIN32)
    // Winsock gives no name for a socket that is bound to nothing.
    EXPECT_EQ(ThrownMessage([&] { socket.localPort(); }),
              WithSystemText("Fetch of local port failed (getsockname())", EINVAL));
#else
    EXPECT_EQ(socket.localPort(), 0);
#endif

    // Binding the same socket after two failures shows that neither left it in a state that blocks
    // a later bind.
    socket.bindAddress(kLoopback, 0);
    EXPECT_NE(socket.localPort(), 0);
}

TEST(NetSocket, FailedNameLookupInBindLeavesTheSocketUnbound) {
    StreamSocket socket;
    for (const char* name : kUnresolvableNames) {
        // The lookup fails before there is an address to bind to, so the socket must still have no
        // port afterwards.
        EXPECT_EQ(ThrownMessage([&] { socket.bindAddress(name, 0); }),
                  "Failed to resolve name (gethostbyname())")
            << name;
    }
#if defined(_WIN32)
    // Winsock gives no name for a socket that is bound to nothing.
    EXPECT_EQ(ThrownMessage([&] { socket.localPort(); }),
              WithSystemText("Fetch of local port failed (getsockname())", EINVAL));
#else
    EXPECT_EQ(socket.localPort(), 0);
#endif
}

TEST(NetSocket, ShutdownNetworkingSucceedsAndLeavesNetworkingStarted) {
#if defined(_WIN32)
    // Winsock counts its start-ups and stops at the last clean-up: a start-up of the test's own
    // stands in for the layer's, which the clean-up below ends.
    const DatagramSocket first;
    WSADATA details;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 0), &details), 0);
#endif
    EXPECT_NO_THROW(NetSocket::shutdownNetworking());
    // A new socket that binds after the shutdown is the proof that networking still runs. On
    // Windows it is the test's own start-up that keeps it running.
    DatagramSocket socket;
    EXPECT_NO_THROW(socket.bindPort(0));
}

struct AddressCase {
    const char* text;
    std::uint32_t hostOrderAddress;
};

// GoogleTest finds this overload through the argument's namespace and shows the text in place of
// the raw bytes of the struct.
void PrintTo(const AddressCase& entry, std::ostream* out) {
    *out << entry.text;
}

class MakeIpv4AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(MakeIpv4AddressTest, FillsFamilyAddressAndPortAndZeroesTheRest) {
    StartNetworkingForLookups();
    Ipv4AddressRecord record;
    // The record starts full of 0xA5 bytes, so a field that makeIpv4Address leaves untouched fails
    // a check below. With a zeroed record, a forgotten sin_zero would go unnoticed.
    std::memset(&record, 0xA5, sizeof record);
    makeIpv4Address(GetParam().text, 49003, record);

    EXPECT_EQ(record.sin_family, AF_INET);
    EXPECT_EQ(ntohl(record.sin_addr.s_addr), GetParam().hostOrderAddress);
    EXPECT_EQ(ntohs(record.sin_port), 49003);
    for (const unsigned char byte : record.sin_zero) {
        EXPECT_EQ(byte, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(DottedNumbers, MakeIpv4AddressTest,
                         testing::Values(AddressCase{"127.0.0.1", 0x7F000001U},
                                         AddressCase{"0.0.0.0", 0U},
                                         AddressCase{"10.1.2.254", 0x0A0102FEU},
                                         AddressCase{"255.255.255.255", 0xFFFFFFFFU}));

TEST(MakeIpv4Address, UnresolvableNameThrowsWithoutSystemText) {
    StartNetworkingForLookups();
    for (const char* name : kUnresolvableNames) {
        Ipv4AddressRecord record{};
        // On POSIX systems gethostbyname() reports through h_errno and not errno, so the expected
        // message ends with the user text.
        EXPECT_EQ(ThrownMessage([&] { makeIpv4Address(name, 1, record); }),
                  "Failed to resolve name (gethostbyname())")
            << name;
    }
}

// One service lookup and the port it must give. The database and number suites share it, and name
// serves only to label the test.
struct ServiceCase {
    const char* name;
    const char* service;
    const char* protocol;
    std::uint16_t port;
};

// GoogleTest builds the test's full name from this, so each case in a suite needs a unique name
// made of letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<ServiceCase>& info) {
    return info.param.name;
}

void PrintTo(const ServiceCase& entry, std::ostream* out) {
    *out << '"' << entry.service << "\" for " << entry.protocol;
}

// Names from the platform's service database. The netbase package provides /etc/services on
// Debian; a machine without the entry skips the case.
class ServicePortByNameTest : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServicePortByNameTest, GivesTheDatabasePort) {
    StartNetworkingForLookups();
    const ServiceCase& entry = GetParam();
    // The database is asked directly first. Without this check a missing entry would look like a
    // fault in servicePort, which reads an unknown name as a number and gives 0.
    if (::getservbyname(entry.service, entry.protocol) == nullptr) {
        GTEST_SKIP() << "the service database has no " << entry.service << "/" << entry.protocol
                     << " (install netbase for /etc/services)";
    }
    EXPECT_EQ(NetSocket::servicePort(entry.service, entry.protocol), entry.port);
}

// The www case covers lookup through an alias: service databases commonly list the entry under the
// official name http.
INSTANTIATE_TEST_SUITE_P(Database, ServicePortByNameTest,
                         testing::Values(ServiceCase{"DomainUdp", "domain", "udp", 53},
                                         ServiceCase{"SshTcp", "ssh", "tcp", 22},
                                         ServiceCase{"AliasWwwTcp", "www", "tcp", 80}),
                         CaseName);

TEST(ServicePort, NameUnknownForTheProtocolIsReadAsANumber) {
    StartNetworkingForLookups();
    if (::getservbyname("ssh", "udp") != nullptr) {
        GTEST_SKIP() << "this service database lists ssh for udp";
    }
    // With no udp entry the text is read as a number, and since "ssh" starts with no digit the
    // result is 0.
    EXPECT_EQ(NetSocket::servicePort("ssh", "udp"), 0);
}

// Any other text is read the way the C library's decimal conversion reads it, cut to the low
// 16 bits of the value read.
class ServicePortNumberTest : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServicePortNumberTest, ReadsTheLeadingDecimalNumber) {
    EXPECT_EQ(NetSocket::servicePort(GetParam().service, GetParam().protocol), GetParam().port);
}

// The result is the value modulo 65536: 65537 gives 1, and 4295032833, which is 2^32 + 65537, also
// gives 1. Negative values wrap the same way, so -1 gives 65535 and -65535 gives 1. Numbers too
// long for any integer type keep their true remainder: 123456789012345678901 gives 27701, where
// clamping to the largest long would give 65535. Text without a digit right after the optional
// blanks and single sign gives 0, and "0x10" stops at the x.
INSTANTIATE_TEST_SUITE_P(
    Text, ServicePortNumberTest,
    testing::Values(
        ServiceCase{"Plain", "49003", "udp", 49003}, ServiceCase{"Largest", "65535", "udp", 65535},
        ServiceCase{"FollowedByText", "8080abc", "udp", 8080},
        ServiceCase{"FollowedBySpace", "42 7", "udp", 42},
        ServiceCase{"LeadingBlanks", " \t\n\v\f\r123", "udp", 123},
        ServiceCase{"PlusSign", "+77", "udp", 77}, ServiceCase{"LeadingZeros", "000021", "udp", 21},
        ServiceCase{"JustAbove16Bits", "65536", "udp", 0},
        ServiceCase{"Above16Bits", "65537", "udp", 1},
        ServiceCase{"AboveAnInt", "4295032833", "udp", 1},
        ServiceCase{"FarAboveALong", "123456789012345678901", "udp", 27701},
        ServiceCase{"MinusOne", "-1", "udp", 65535}, ServiceCase{"Negative", "-65535", "udp", 1},
        ServiceCase{"NegativeMultipleOf16Bits", "-65536", "udp", 0},
        ServiceCase{"FarBelowALong", "-12345678901234567890123", "udp", 47925},
        ServiceCase{"NoNumber", "no-such-service", "udp", 0}, ServiceCase{"Empty", "", "udp", 0},
        ServiceCase{"SignWithoutDigits", "-", "udp", 0},
        ServiceCase{"SpaceAfterSign", "- 5", "udp", 0}, ServiceCase{"TwoSigns", "--5", "udp", 0},
        ServiceCase{"HexadecimalIsNotRead", "0x10", "udp", 0}),
    CaseName);

}  // namespace
