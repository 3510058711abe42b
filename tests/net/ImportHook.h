// Windows: replaces the address through which this program calls a function it imports from a
// DLL, the way the POSIX tests interpose a C library symbol. The socket layer is linked into the
// test program, so its calls to ws2_32 go through the program's import table.
#pragma once

// Puts `replacement` in the import table entry of `function` from `library` and returns the
// address that was there. Aborts when the program does not import the function.
void* ReplaceImport(const char* library, const char* function, void* replacement);
