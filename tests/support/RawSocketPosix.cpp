/*
 * Passes socket calls straight to POSIX; failures stay in errno.
 */
#include "RawSocket.h"

RawSocket OpenRawSocket(int type) {
    return ::socket(AF_INET, type, 0);
}

void CloseRawSocket(RawSocket socket) {
    ::close(socket);
}

int RawSocketError() {
    return errno;
}
