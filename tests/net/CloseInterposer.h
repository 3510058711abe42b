// While a CloseDisturbsErrno lives, every close() made through the process's close symbol sets
// errno to EIO after closing, the way any clean-up call may overwrite the error number of an
// earlier failed call. The socket layer's calls reach it; the C library's own do not.
#pragma once

class CloseDisturbsErrno {
  public:
    CloseDisturbsErrno();
    ~CloseDisturbsErrno();
    CloseDisturbsErrno(const CloseDisturbsErrno&) = delete;
    CloseDisturbsErrno& operator=(const CloseDisturbsErrno&) = delete;

    // The closes seen since construction.
    int closes() const;
};
