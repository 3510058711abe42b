#include "RawSocket.h"

RawSocket OpenRawSocket(int type) {
    // Held for the life of the process, so that the helpers never depend on the start-up and
    // clean-up calls of the code under test.
    static const bool started = [] {
        WSADATA details;
        return ::WSAStartup(MAKEWORD(2, 2), &details) == 0;
    }();
    if (!started) {
        return kNoRawSocket;
    }
    return ::socket(AF_INET, type, 0);
}

void CloseRawSocket(RawSocket socket) {
    ::closesocket(socket);
}

int RawSocketError() {
    return ::WSAGetLastError();
}
