/*
 * Puts a close of its own in front of the C library's, which still does the closing, and
 * overwrites errno afterwards while a CloseDisturbsErrno lives; the object only switches the two
 * shared variables.
 */
#include "CloseInterposer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool disturbing = false;
int closesSeen = 0;

using CloseFunction = int (*)(int);

CloseFunction nextClose() {
    static const CloseFunction function = [] {
        void* symbol = ::dlsym(RTLD_NEXT, "close");
        if (symbol == nullptr) {
            std::abort();
        }
        CloseFunction found = nullptr;
        // Copies the bytes because C++ does not guarantee a cast from an object pointer to a
        // function pointer.
        std::memcpy(&found, &symbol, sizeof found);
        return found;
    }();
    return function;
}

}  // namespace

extern "C" int close(int descriptor) {
    const int result = nextClose()(descriptor);
    if (disturbing) {
        ++closesSeen;
        errno = EIO;
    }
    return result;
}

CloseDisturbsErrno::CloseDisturbsErrno() {
    closesSeen = 0;
    disturbing = true;
}

CloseDisturbsErrno::~CloseDisturbsErrno() {
    disturbing = false;
}

int CloseDisturbsErrno::closes() const {
    return closesSeen;
}
