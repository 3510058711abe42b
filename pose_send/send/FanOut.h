// Each datagram to every destination in turn, in the order given, each from a socket of its own
// connected to it: a destination where nothing listens (the plug-in between its cycles, a
// simulator that is not running) is counted as it refuses, and neither it nor one that fails
// holds the others up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace posesend {

struct FanOutDestination {
    std::string name;     // as the user wrote it, "sim2:49003"
    std::string address;  // dotted, looked up once
    std::uint16_t port = 0;
};

struct FanOutCounts {
    std::uint64_t refused = 0;  // datagrams sent while nothing listened there
    std::uint64_t failed = 0;   // sends that failed otherwise
};

class FanOut {
  public:
    // `warn` says once per destination what its first refusal or failure means.
    FanOut(const std::vector<FanOutDestination>& destinations,
           std::function<void(const std::string&)> warn);
    ~FanOut();
    FanOut(const FanOut&) = delete;
    FanOut& operator=(const FanOut&) = delete;

    // Throws the socket layer's error when the datagram went to no destination at all, as a
    // failed send does for a single one.
    void send(const std::string& text);

    FanOutCounts counts(std::size_t index) const;
    // "127.0.0.1:49003, 10.0.0.2:49003 (120 refused)", for the summary.
    std::string names() const;

  private:
    struct Target;
    std::vector<std::unique_ptr<Target>> targets_;
    std::function<void(const std::string&)> warn_;
};

}  // namespace posesend
