#include "PageSend.h"

#include <cstdio>
#include <string>
#include <vector>

#include "FanOut.h"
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
    std::vector<FanOutDestination> resolved;
    for (const Destination& destination : options.destinations) {
        resolved.push_back({destination.host + ":" + std::to_string(destination.port),
                            ResolvedAddress(destination.host, "--to"), destination.port});
    }
    FanOut destinations(resolved, [](const std::string& warning) {
        std::fprintf(stderr, "pose-send: warning: %s\n", warning.c_str());
    });
    StopRequests stop;
    PageEngine engine(
        options, [&destinations](const Pose& pose) { destinations.send(SendablePoseText(pose)); },
        SayOnConsole);
    ServePage(
        engine, address, [&stop] { return stop.requested(); }, SayOnConsole);
    return 0;
}

}  // namespace posesend
