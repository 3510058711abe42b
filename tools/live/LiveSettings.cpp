/*
 * Turns the text of a --live option into settings, and settings back into a name for display.
 * Parsing looks at the text alone; whether the port clashes with where the poses go is a separate
 * check, since that needs the destination. Whatever is refused leaves as a usage error.
 */
#include "LiveSettings.h"

#include <charconv>

#include "CommandLine.h"
#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

namespace {

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

constexpr const char* kForms = "udp:[ADDR:]PORT or stdin";

}  // namespace

LiveSettings ParseLiveSource(const std::string& text) {
    LiveSettings settings;
    if (text == "stdin") {
        settings.kind = LiveKind::standardInput;
        return settings;
    }
    if (!text.starts_with("udp:")) {
        UsageError("--live: " + Quoted(text) + " is not a source: give " + kForms);
    }
    std::string rest = text.substr(4);
    // The last colon divides address from port. "udp:49010" has none after the prefix, so the
    // address keeps the default that LiveSettings gives it.
    std::size_t colon = rest.rfind(':');
    std::string portText = rest;
    if (colon != std::string::npos) {
        settings.address = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
        // "udp::49010" has an empty address; a further colon or a bracket is IPv6 notation, which
        // is refused.
        if (settings.address.empty() || settings.address.find(':') != std::string::npos ||
            settings.address.starts_with("[")) {
            UsageError("--live: " + Quoted(text) + " has no IPv4 address before the port: give " +
                       kForms);
        }
    }
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first character that is no digit, so "80x" is caught by `end`, and a
    // number too large for unsigned by `error`. The range check must come before the cast to 16
    // bits, which would turn 65537 into 1.
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        port == 0 || port > 65535) {
        UsageError("--live: " + Quoted(portText) + " is not a port (1 to 65535)");
    }
    settings.port = static_cast<std::uint16_t>(port);
    return settings;
}

std::string LiveSourceName(const LiveSettings& settings) {
    if (settings.kind == LiveKind::standardInput) {
        return "stdin";
    }
    return "udp:" + settings.address + ":" + std::to_string(settings.port);
}

void CheckLivePort(const LiveSettings& settings, std::uint16_t destinationPort,
                   bool destinationIsLocal) {
    if (settings.kind != LiveKind::udp || !destinationIsLocal) {
        return;
    }
    std::string port = std::to_string(settings.port);
    // Refused even when --to names some other port on this machine.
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
