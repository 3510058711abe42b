#include <io.h>

#include "LivePlatform.h"

namespace posesend::live_platform {

// A console's Ctrl-C comes to a handler thread of its own and never cuts an input's wait short.
void LeaveSignalsToTheSender() {}

long ReadDescriptor(int descriptor, char* buffer, unsigned size) {
    return _read(descriptor, buffer, size);
}

void ShutDownConnection(SocketHandle handle) {
    ::shutdown(handle, SD_BOTH);
}

}  // namespace posesend::live_platform
