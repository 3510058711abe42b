// pose-send's own page: an HTTP server on this machine that serves the page and the API the
// page drives the engine through, and refuses what another site or name would ask of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "PageEngine.h"

namespace posesend {

inline constexpr std::uint16_t kDefaultPagePort = 8049;
// Ports tried from the one asked for when it is taken.
inline constexpr int kPagePortsTried = 20;

struct PageAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultPagePort;
};

// "[[ADDR:]PORT]", as --ui takes it; "" for the default. Throws PoseSendError (usage).
PageAddress ParsePageAddress(const std::string& text);

// What a request must be to be answered: its Host this server's own address or localhost (a
// name that another site could point here is refused), and, for one that changes anything,
// from the page itself. The refusal's message, or none.
std::optional<std::string> RefusalOf(const std::string& method, const std::string& host,
                                     const std::string& origin, const std::string& fetchSite,
                                     std::uint16_t port, const std::string& listenHost);

// Serves until `stopRequested` says so. `say` prints a line on the console (the address, the
// port taken). Throws PoseSendError (failure) when no port can be listened on.
void ServePage(PageEngine& engine, const PageAddress& address,
               const std::function<bool()>& stopRequested,
               const std::function<void(const std::string&)>& say);

}  // namespace posesend
