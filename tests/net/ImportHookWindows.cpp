/*
 * Finds the slot in the running executable's import table that holds an imported function's
 * address, and swaps that address for another. ImportSlot does the search and ReplaceImport the
 * write, so a second call with the returned address undoes the first. Calls made from other
 * modules go through their own tables and are not affected.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ImportHook.h"

namespace {

template <typename Type>
Type* At(unsigned char* base, DWORD offset) {
    return reinterpret_cast<Type*>(base + offset);
}

void** ImportSlot(const char* library, const char* function) {
    auto* const base = reinterpret_cast<unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* const dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* const headers = At<IMAGE_NT_HEADERS>(base, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports.VirtualAddress); entry->Name != 0;
         ++entry) {
        if (::_stricmp(At<char>(base, entry->Name), library) != 0) {
            continue;
        }
        // The two arrays run in parallel: one keeps the names, the other holds the addresses the
        // loader filled in, so both pointers must advance together.
        auto* name = At<IMAGE_THUNK_DATA>(base, entry->OriginalFirstThunk);
        auto* slot = At<IMAGE_THUNK_DATA>(base, entry->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal has no name, so its value must not be used as an offset to one.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                At<IMAGE_IMPORT_BY_NAME>(base, static_cast<DWORD>(name->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&slot->u1.Function);
            }
        }
    }
    return nullptr;
}

}  // namespace

void* ReplaceImport(const char* library, const char* function, void* replacement) {
    void** const slot = ImportSlot(library, function);
    if (slot == nullptr) {
        std::fprintf(stderr, "the program does not import %s from %s\n", function, library);
        std::abort();
    }
    DWORD protection = 0;
    // The page may be read-only once the program is loaded, so it is made writable just for the
    // store.
    if (::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection) == 0) {
        std::abort();
    }
    void* const previous = *slot;
    *slot = replacement;
    ::VirtualProtect(slot, sizeof *slot, protection, &protection);
    return previous;
}
