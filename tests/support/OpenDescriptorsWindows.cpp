#include <winsock2.h>

#include "OpenDescriptors.h"
#include "RawSocket.h"

namespace {

bool IsSocket(HANDLE handle) {
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(reinterpret_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                        reinterpret_cast<char*>(&type), &length) == 0;
}

}  // namespace

// The sockets open in the process: what a socket layer can leak. Other handles come and go
// inside the system's own DLLs (Wine's among them) and would make the count wander.
//
// Windows has no list of a process's handles to read, and GetProcessHandleCount gives 0 under
// Wine, so the handle values are tried one by one. Freed values are handed out again first: a
// run of unused values this long means that none is open above it.
int CountOpenDescriptors() {
    constexpr int kUnusedRunToStop = 256;
    constexpr ULONG_PTR kHandleStep = 4;
    // Winsock must be started for the test below; the helpers' own start-up does it.
    const RawSocket probe = OpenRawSocket(SOCK_DGRAM);
    CloseRawSocket(probe);
    int count = 0;
    int unused = 0;
    for (ULONG_PTR value = kHandleStep; unused < kUnusedRunToStop; value += kHandleStep) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (::GetHandleInformation(handle, &flags) == 0) {
            ++unused;
            continue;
        }
        unused = 0;
        if (IsSocket(handle)) {
            ++count;
        }
    }
    return count;
}
