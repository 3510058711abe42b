// One datagram to 1 to 16 destinations on loopback, as --to given again and again sends it:
// the time of one whole send bounds the spread between the first destination's copy and the
// last's, and how it grows with the destinations is what pose-send's processor time does.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FanOut.h"

namespace posesend {
namespace {

// Listeners that take what comes, their buffers large enough that none is full in a run.
struct Listeners {
    explicit Listeners(int count) {
        for (int i = 0; i < count; ++i) {
            int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
            int size = 1 << 24;
            setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
                throw std::runtime_error("no loopback listener");
            }
            sockets.push_back(socket);
            std::uint16_t port = ntohs(address.sin_port);
            destinations.push_back({"127.0.0.1:" + std::to_string(port), "127.0.0.1", port});
        }
    }
    ~Listeners() {
        for (int socket : sockets) {
            close(socket);
        }
    }
    void drain() {
        char buffer[256];
        for (int socket : sockets) {
            while (recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            }
        }
    }
    std::vector<int> sockets;
    std::vector<FanOutDestination> destinations;
};

void BM_OneDatagramToEveryDestination(benchmark::State& state) {
    Listeners listeners(static_cast<int>(state.range(0)));
    FanOut fanOut(listeners.destinations, [](const std::string&) {});
    const std::string text = "-2.5 1 270 47.26 11.35 600";
    int sent = 0;
    for (auto _ : state) {
        fanOut.send(text);
        if (++sent % 1000 == 0) {
            state.PauseTiming();
            listeners.drain();
            state.ResumeTiming();
        }
    }
    state.counters["per destination"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneDatagramToEveryDestination)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

}  // namespace
}  // namespace posesend

BENCHMARK_MAIN();
