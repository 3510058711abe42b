#include "PageSend.h"

#include <cstdio>
#include <string>

#include "DatagramSocket.h"
#include "NetSocket.h"
#include "PageEngine.h"
#include "PageServer.h"
#include "PoseText.h"
#include "SenderProcess.h"
#include "SocketFailures.h"

namespace posesend {

namespace {

void SayOnConsole(const std::string& line) {
    std::printf("pose-send: %s\n", line.c_str());
    std::fflush(stdout);
}

bool IsLoopbackName(const std::string& host) {
    return host == "localhost" || host.starts_with("127.");
}

}  // namespace

int ServeThePage(const Options& options) {
    PageAddress address = ParsePageAddress(*options.ui);
    if (!IsLoopbackName(address.host)) {
        std::fprintf(stderr,
                     "pose-send: warning: --ui: the page listens on %s: anyone on that network "
                     "can drive the simulator\n",
                     address.host.c_str());
    }
    std::string resolved = ResolvedAddress(options.destination.host, "--to");
    DatagramSocket socket;
    Ipv4AddressRecord destination{};
    makeIpv4Address(resolved, options.destination.port, destination);
    StopRequests stop;
    PageEngine engine(
        options,
        [&socket, &destination](const Pose& pose) {
            std::string text = SendablePoseText(pose);
            socket.sendDatagram(text.data(), static_cast<int>(text.size()), destination);
        },
        SayOnConsole);
    ServePage(
        engine, address, [&stop] { return stop.requested(); }, SayOnConsole);
    return 0;
}

}  // namespace posesend
