// What of the live inputs each system does in its own way: LivePlatformPosix.cpp and
// LivePlatformWindows.cpp.
#pragma once

#include "SocketPlatform.h"

namespace posesend::live_platform {

// Called first on an input's thread: a stop signal (Ctrl-C) goes to the sender's loop, which
// ends the input, instead of cutting the input's wait short as a failure.
void LeaveSignalsToTheSender();

// The descriptor's own read, not the C library's stream: nothing is locked while it waits.
// The count read, 0 at the end, or -1 with errno set.
long ReadDescriptor(int descriptor, char* buffer, unsigned size);

// Ends a receive that waits on the connection, from another thread.
void ShutDownConnection(SocketHandle handle);

}  // namespace posesend::live_platform
