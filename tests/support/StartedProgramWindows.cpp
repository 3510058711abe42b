#include <windows.h>

#include <cstdio>
#include <string>

#include "StartedProgram.h"

namespace {

constexpr DWORD kEndWaitMilliseconds = 5000;

}  // namespace

// The system's find, reading its input from a pipe. It is started with handle inheritance on,
// as a host that hands a program its standard handles does, so every inheritable handle of the
// process goes with it.
StartedProgram::StartedProgram() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, &inheritable, 0) == 0) {
        return;
    }
    ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(system, length) + L"\\find.exe\" \"x\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    PROCESS_INFORMATION started{};
    running_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &startup, &started) != 0;
    ::CloseHandle(read);
    if (running_) {
        ::CloseHandle(started.hThread);
        process_ = started.hProcess;
    }
    input_ = reinterpret_cast<long long>(write);
}

StartedProgram::~StartedProgram() {
    ::CloseHandle(reinterpret_cast<HANDLE>(input_));
    if (!running_) {
        return;
    }
    const HANDLE process = static_cast<HANDLE>(process_);
    if (::WaitForSingleObject(process, kEndWaitMilliseconds) != WAIT_OBJECT_0) {
        std::fputs("started program: did not end within 5 s of the end of its input; ended\n",
                   stderr);
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, kEndWaitMilliseconds);
    }
    ::CloseHandle(process);
}
