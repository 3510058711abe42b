// Identification texts handed back to the host from XPluginStart.
#pragma once

#include <cstring>

#include "XplmApi.h"

// Copies `text` into a host buffer of kPluginTextBufferSize bytes, always zero-terminated.
inline void CopyPluginText(char* buffer, const char* text) {
    std::size_t length = std::strlen(text);
    if (length > kPluginTextBufferSize - 1) {
        length = kPluginTextBufferSize - 1;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}
