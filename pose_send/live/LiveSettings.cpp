#include "LiveSettings.h"

#include <charconv>

#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

namespace {

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

constexpr const char* kForms = "udp:[ADDR:]PORT, tcp:HOST:PORT or stdin";

std::uint16_t ParsePort(const std::string& portText) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        port == 0 || port > 65535) {
        UsageError("--live: " + Quoted(portText) + " is not a port (1 to 65535)");
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace

LiveSettings ParseLiveSource(const std::string& text) {
    LiveSettings settings;
    if (text == "stdin") {
        settings.kind = LiveKind::standardInput;
        return settings;
    }
    if (text.starts_with("tcp:")) {
        std::string rest = text.substr(4);
        std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos || colon == 0 || rest.find(':') != colon ||
            rest.starts_with("[")) {
            UsageError("--live: " + Quoted(text) +
                       " names no host and port: give tcp:HOST:PORT, such as "
                       "tcp:127.0.0.1:30003 (IPv4 or a name)");
        }
        settings.kind = LiveKind::tcp;
        settings.address = rest.substr(0, colon);
        settings.port = ParsePort(rest.substr(colon + 1));
        return settings;
    }
    if (!text.starts_with("udp:")) {
        UsageError("--live: " + Quoted(text) + " is not a source: give " + kForms);
    }
    std::string rest = text.substr(4);
    std::size_t colon = rest.rfind(':');
    std::string portText = rest;
    if (colon != std::string::npos) {
        settings.address = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
        if (settings.address.empty() || settings.address.find(':') != std::string::npos ||
            settings.address.starts_with("[")) {
            UsageError("--live: " + Quoted(text) + " has no IPv4 address before the port: give " +
                       kForms);
        }
    }
    settings.port = ParsePort(portText);
    return settings;
}

std::string LiveSourceName(const LiveSettings& settings) {
    if (settings.kind == LiveKind::standardInput) {
        return "stdin";
    }
    return (settings.kind == LiveKind::tcp ? "tcp:" : "udp:") + settings.address + ":" +
           std::to_string(settings.port);
}

void CheckLivePort(const LiveSettings& settings, std::uint16_t destinationPort,
                   bool destinationIsLocal) {
    if (settings.kind != LiveKind::udp || !destinationIsLocal) {
        return;
    }
    std::string port = std::to_string(settings.port);
    if (settings.port == kDefaultPort) {
        UsageError("--live: port " + port +
                   " is the plug-in's own on this machine; listen on another, such as udp:" +
                   std::to_string(kDefaultPort + 1) + ", and have the program send there");
    }
    if (settings.port == destinationPort) {
        UsageError("--live: port " + port + " is where --to sends on this machine: pose-send " +
                   "would feed itself; listen on another port");
    }
}

}  // namespace posesend
