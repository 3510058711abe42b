/*
 * Implements the test helpers on Windows, where a socket is a kernel handle and errors carry
 * Winsock's numbers. Handle state is read through the Win32 API, and expected messages are built
 * by translating a POSIX error number and then asking the system for its text. MakeStreamPair
 * builds its pair from a loopback connection and relies on WaitReadable to keep the accept from
 * blocking.
 */
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DatagramSocket.h"
#include "NetTestSupport.h"
#include "RawSocket.h"

bool IsDescriptorOpen(SocketHandle descriptor) {
    DWORD flags = 0;
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(descriptor), &flags) != 0;
}

bool IsInheritable(SocketHandle descriptor) {
    DWORD flags = 0;
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(descriptor), &flags) != 0 &&
           (flags & HANDLE_FLAG_INHERIT) != 0;
}

bool WaitReadable(SocketHandle descriptor) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    // The wait is split into seconds and microseconds: 5000 ms becomes 5 s and 0 us.
    timeval timeout{kWaitMilliseconds / 1000, (kWaitMilliseconds % 1000) * 1000};
    // Winsock ignores the first argument, which POSIX systems need as the highest descriptor plus
    // one.
    return ::select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

// Windows gives a new handle the value just freed, so an event made right after the close
// takes the socket's value.
void ReplaceWithNonSocket(SocketHandle descriptor) {
    ::closesocket(descriptor);
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Another thread could have taken the freed value, so the match is checked; going on without
    // it would leave the test's socket number pointing at something else.
    if (reinterpret_cast<SocketHandle>(event) != descriptor) {
        std::fprintf(stderr, "the event did not take the closed socket's handle value\n");
        std::abort();
    }
}

namespace {

// Winsock's number for the condition a POSIX error name stands for; other numbers pass.
int SocketErrorNumber(int posixNumber) {
    switch (posixNumber) {
        case EACCES:
            return WSAEACCES;
        case EINVAL:
            return WSAEINVAL;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case ENOTCONN:
            return WSAENOTCONN;
        case ENOTSOCK:
            return WSAENOTSOCK;
        default:
            // Numbers that are already Winsock's, such as WSAEADDRINUSE, come through unchanged,
            // so a test may pass either kind.
            return posixNumber;
    }
}

// Found here without the socket layer: the number, then the system's one-line message if it
// has one.
std::string SystemErrorText(int errorNumber) {
    const int number = SocketErrorNumber(errorNumber);
    std::string text = "Winsock error " + std::to_string(number);
    char message[512];
    DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, static_cast<DWORD>(number), 0, message, sizeof message, nullptr);
    // The width flag turns the message's line breaks into spaces, which can leave blanks at the
    // end. A length of 0 means that the system has no message, and the text then stays the number
    // alone.
    while (length > 0 && std::string(" \t\r\n").find(message[length - 1]) != std::string::npos) {
        --length;
    }
    if (length > 0) {
        text += ": " + std::string(message, length);
    }
    return text;
}

}  // namespace

std::string WithSystemText(const std::string& userText, int errorNumber) {
    return userText + ": " + SystemErrorText(errorNumber);
}

void StartNetworkingForLookups() {
    // The socket closes again at once, but the start-up it caused stays in force.
    const DatagramSocket first;
}

bool MakeStreamPair(SocketHandle (&pair)[2]) {
    const SOCKET listener = OpenRawSocket(SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system choose; getsockname() then writes the chosen
    // port into address for the connect below.
    int length = sizeof address;
    const bool listening =
        listener != INVALID_SOCKET &&
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    pair[0] = listening ? OpenRawSocket(SOCK_STREAM) : INVALID_SOCKET;
    // The connect completes from the listener's queue before anyone accepts, so one thread can do
    // both ends.
    const bool connected =
        pair[0] != INVALID_SOCKET &&
        ::connect(pair[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        WaitReadable(listener);
    pair[1] = connected ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    if (listener != INVALID_SOCKET) {
        CloseRawSocket(listener);
    }
    // On failure the first socket is closed here, so the caller owns nothing and must not use the
    // pair.
    if (pair[1] == INVALID_SOCKET) {
        if (pair[0] != INVALID_SOCKET) {
            CloseRawSocket(pair[0]);
        }
        return false;
    }
    return true;
}

std::uint16_t FreeUdpPort() {
    const DatagramSocket probe(0);
    return probe.localPort();
}
