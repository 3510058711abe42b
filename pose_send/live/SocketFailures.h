// What a failure of the socket layer means to a user of pose-send, said where pose-send meets
// it. The layer's own messages stay as they are, for the plug-in.
#pragma once

#include <cstdint>
#include <string>

#include "PoseSendError.h"
#include "SocketException.h"

namespace posesend {

// A failed connection in a few words ("connection refused", "no answer"), and what to check.
struct ConnectionProblem {
    std::string words;
    std::string hint;  // "is the program that serves it running?"; empty when none helps
};
ConnectionProblem DescribeConnectionFailure(const SocketException& error);

// The error to stop with when no UDP socket can listen on address:port: a port in use names
// the option that chooses another.
PoseSendError ListenFailure(const std::string& address, std::uint16_t port,
                            const SocketException& error);

// `host` as a dotted IPv4 address, looked up once. A name that does not resolve is a mistake on
// the command line, in `option`: nothing has been sent yet.
std::string ResolvedAddress(const std::string& host, const std::string& option);

}  // namespace posesend
