// The listening socket's options: a port another program listens on is taken, not shared.
#pragma once

#include <httplib.h>

namespace posesend {

void SetPageSocketOptions(socket_t socket);

}  // namespace posesend
