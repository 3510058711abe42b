// Helpers for the socket layer's tests: bounded waits, descriptor checks and exception texts.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "SocketException.h"
#include "SocketPlatform.h"

inline constexpr const char* kLoopback = "127.0.0.1";

// Generous, so that only a fault runs into it.
inline constexpr int kWaitMilliseconds = 5000;

// Names that fail inside the C library, before any query could leave the machine: a dotted
// number out of range is rejected by the number parser, and a blank and a '!' are characters no
// resolver accepts in a host name.
inline constexpr const char* kUnresolvableNames[] = {"256.1.1.1", "bad name!"};

bool IsDescriptorOpen(SocketHandle descriptor);

// True when a program the process starts would get the descriptor too: it is not close-on-exec
// (on Windows, its handle is inheritable).
bool IsInheritable(SocketHandle descriptor);

// Waits until the descriptor has something to read (a datagram, data, a connection or an end of
// stream). False when nothing came within kWaitMilliseconds.
bool WaitReadable(SocketHandle descriptor);

// Puts a descriptor that is no socket (/dev/null; an event on Windows) under the number, so that
// every socket call on it fails at once with ENOTSOCK. The object that owns the number closes it
// as usual.
void ReplaceWithNonSocket(SocketHandle descriptor);

// The message a failed call gives: the user text, ": ", then the C library's text. On Windows
// the system text is Winsock's: "Winsock error <n>" and the system's message for it, if any.
// Error numbers are given by their POSIX names there too (EADDRINUSE for WSAEADDRINUSE).
std::string WithSystemText(const std::string& userText, int errorNumber);

// Winsock's name and service lookups work only once Winsock is started, which the layer does
// with its first socket: this makes one on Windows and does nothing elsewhere.
void StartNetworkingForLookups();

// Two connected stream sockets, as socketpair() gives them.
bool MakeStreamPair(SocketHandle (&pair)[2]);

// The what() text of the SocketException the operation throws, or a text that says what
// happened instead, so that a comparison with the expected message shows the difference.
template <typename Operation>
std::string ThrownMessage(Operation&& operation) {
    try {
        operation();
    } catch (const SocketException& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("<other exception: ") + error.what() + ">";
    }
    return "<no exception>";
}

// A port that no socket holds right now: bound once to any address, then released.
std::uint16_t FreeUdpPort();
