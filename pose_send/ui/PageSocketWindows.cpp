#include "PageSocket.h"

namespace posesend {

// Windows' SO_REUSEADDR would let another program take the port over: the port is this
// server's alone.
void SetPageSocketOptions(socket_t socket) {
    BOOL yes = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

}  // namespace posesend
