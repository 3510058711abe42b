/*
 * Wraps the POSIX signal mask, read and shutdown calls for the live inputs.
 */
#include <csignal>

#include <pthread.h>
#include <unistd.h>

#include "LivePlatform.h"

namespace posesend::live_platform {

void LeaveSignalsToTheSender() {
    sigset_t all;
    sigfillset(&all);
    // Changes the calling thread's mask only; other running threads still receive signals.
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

long ReadDescriptor(int descriptor, char* buffer, unsigned size) {
    return static_cast<long>(::read(descriptor, buffer, size));
}

void ShutDownConnection(SocketHandle handle) {
    ::shutdown(handle, SHUT_RDWR);
}

}  // namespace posesend::live_platform
