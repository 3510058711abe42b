// Live poses from gpsd (--live gpsd[:HOST[:PORT]], 127.0.0.1:2947 by default): a TCP stream
// that asks gpsd for its JSON reports (?WATCH) on each connection and reads their TPV fixes,
// timed by their time; reconnecting as any TCP stream does (TcpLiveInput).
#include <memory>
#include <string>
#include <utility>

#include "GpsdReport.h"
#include "LiveSources.h"
#include "TcpLiveInput.h"

namespace posesend::gpsd_source {

namespace {

constexpr std::uint16_t kGpsdPort = 2947;

}  // namespace

void Parse(std::string_view text, std::string_view rest, LiveSettings& settings) {
    settings.address = "127.0.0.1";
    settings.port = kGpsdPort;
    if (rest.empty()) {
        return;
    }
    rest.remove_prefix(1);  // the colon
    std::size_t colon = rest.find(':');
    std::string host(rest.substr(0, colon));
    if (host.empty() || rest.starts_with("[") ||
        (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos)) {
        LiveUsageError(Quoted(text) +
                       " names no host: give gpsd, gpsd:HOST or gpsd:HOST:PORT, such as "
                       "gpsd:192.168.1.30 (gpsd's port is 2947 unless PORT says otherwise)");
    }
    settings.address = host;
    if (colon != std::string_view::npos) {
        settings.port = ParseLivePort(rest.substr(colon + 1));
    }
}

std::string Name(const LiveSettings& settings) {
    return "gpsd:" + settings.address + ":" + std::to_string(settings.port);
}

std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings) {
    LiveStreamSettings stream;
    stream.sourceName = Name(settings.live);
    stream.heights = settings.heights;
    // A SKY report of many satellites is longer than a line of NMEA.
    TcpProtocol protocol{std::string(kGpsdWatch), kMaxGpsdReport};
    return std::make_unique<TcpLiveInput>(settings.live.address, settings.live.port,
                                          std::move(stream), TcpLiveInput::Pause(),
                                          std::move(protocol));
}

}  // namespace posesend::gpsd_source
