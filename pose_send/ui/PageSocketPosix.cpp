#include "PageSocket.h"

namespace posesend {

// SO_REUSEADDR lets a port in TIME_WAIT be taken again at once; unlike SO_REUSEPORT it does not
// let two servers listen on one port.
void SetPageSocketOptions(socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace posesend
