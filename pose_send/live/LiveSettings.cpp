/*
 * Reads the value of --live by finding its row in the table of sources and letting that row's
 * function parse the rest. Bad input leaves through LiveUsageError, which throws, so the code
 * after such a call can rely on the check before it.
 */
#include "LiveSettings.h"

#include <charconv>

#include "LiveSources.h"
#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

void LiveUsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, "--live: " + message);
}

std::string LiveSourceForms() {
    std::string forms;
    std::size_t count = std::size(kLiveSources);
    for (std::size_t i = 0; i < count; ++i) {
        forms += kLiveSources[i].syntax;
        // With three forms, the first is followed by a comma, the second by "or" and the last by
        // nothing.
        if (i + 2 < count) {
            forms += ", ";
        } else if (i + 2 == count) {
            forms += " or ";
        }
    }
    return forms;
}

std::uint16_t ParseLivePort(std::string_view text) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // Parsing stops at the first character that is no digit, so the end must be compared: "80x"
    // reads as 80 but stops early. "70000" fits an unsigned and is caught by the range test,
    // before the cast could cut it to 4464.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port == 0 ||
        port > 65535) {
        LiveUsageError(Quoted(text) + " is not a port (1 to 65535)");
    }
    return static_cast<std::uint16_t>(port);
}

std::string LiveAddressName(const LiveSettings& settings) {
    return std::string(LiveSourceOf(settings.kind).prefix) + settings.address + ":" +
           std::to_string(settings.port);
}

LiveSettings ParseLiveSource(const std::string& text) {
    const LiveSource* source = FindLiveSource(text);
    if (source == nullptr) {
        LiveUsageError(Quoted(text) + " is not a source: give " + LiveSourceForms());
    }
    LiveSettings settings;
    // Set before the row's function runs, which counts on the kind being there.
    settings.kind = source->kind;
    source->parse(text, std::string_view(text).substr(source->prefix.size()), settings);
    return settings;
}

std::string LiveSourceName(const LiveSettings& settings) {
    return LiveSourceOf(settings.kind).name(settings);
}

void CheckLivePort(const LiveSettings& settings, std::uint16_t destinationPort,
                   bool destinationIsLocal) {
    if (!LiveSourceOf(settings.kind).listens || !destinationIsLocal) {
        return;
    }
    std::string port = std::to_string(settings.port);
    // Tested first, so a port that matches both cases gets the message about the plug-in.
    if (settings.port == kDefaultPort) {
        LiveUsageError("port " + port +
                       " is the plug-in's own on this machine; listen on another, such as udp:" +
                       std::to_string(kDefaultPort + 1) + ", and have the program send there");
    }
    if (settings.port == destinationPort) {
        LiveUsageError("port " + port + " is where --to sends on this machine: pose-send " +
                       "would feed itself; listen on another port");
    }
}

}  // namespace posesend
