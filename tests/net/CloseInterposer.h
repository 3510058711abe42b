// Calls of the socket layer replaced for a test's lifetime. The socket layer's calls reach them
// through the process's symbols (the import table on Windows); the C library's own do not.
#pragma once

// While a CloseDisturbsErrno lives, every close() made through the process's close symbol sets
// errno to EIO after closing, the way any clean-up call may overwrite the error number of an
// earlier failed call.
class CloseDisturbsErrno {
  public:
    CloseDisturbsErrno();
    ~CloseDisturbsErrno();
    CloseDisturbsErrno(const CloseDisturbsErrno&) = delete;
    CloseDisturbsErrno& operator=(const CloseDisturbsErrno&) = delete;

    // The closes seen since construction.
    int closes() const;
};

// While a SendtoCutsShort lives, every sendto() sends only the first `keep` bytes of its
// datagram and returns that count, as a call that did not fail outright. It leaves the error
// number at EIO (WSAENETDOWN), as an earlier failed call could have left it.
class SendtoCutsShort {
  public:
    explicit SendtoCutsShort(int keep);
    ~SendtoCutsShort();
    SendtoCutsShort(const SendtoCutsShort&) = delete;
    SendtoCutsShort& operator=(const SendtoCutsShort&) = delete;
};
