# Cross-builds 64-bit Windows binaries with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
# The posix flavour gives the C++ runtime its std::thread and std::mutex.
#
# Every binary is linked with its runtime (libstdc++, libgcc, winpthread) inside, so that it
# needs nothing on a Windows machine beyond the system's own DLLs.
#
# Where Wine is found, the tests run under it: the emulator runs each test program in the
# build tree's own Wine prefix, which tests/wine/run.sh prepares before ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(POSE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${POSE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POSE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${POSE_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${POSE_MINGW_TRIPLE}-dlltool CACHE FILEPATH "dlltool for import libraries")
set(CMAKE_OBJDUMP ${POSE_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${POSE_MINGW_TRIPLE})
# The libraries cross-built for pose-send.exe (release/windows-libraries.sh), where a preset
# names their prefix.
if(POSE_WINDOWS_LIBRARIES)
    list(APPEND CMAKE_FIND_ROOT_PATH "${POSE_WINDOWS_LIBRARIES}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # Debian keeps the 64-bit loader out of PATH.
    find_program(POSE_WINE64 NAMES wine64 PATHS /usr/lib/wine)
    if(POSE_WINE64)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all "${POSE_WINE64}")
    endif()
endif()
