// Plug-in code runs inside the host's C call stack, where an exception thrown back into the host
// ends the host. Entry points and callbacks run their work through GuardHostCall, which stops
// every exception there: the host's own calls may throw, and memory may run out.
#pragma once

// Runs `work`; true when it finished without throwing.
template <typename Work>
bool GuardHostCall(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}
