// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// The system calls of the file-safety code, each in the one form it is used in: a signal that
// interrupts a call never passes for a failure (EINTR is retried), and a descriptor is closed
// by its owner whatever the way out.

// Owns a descriptor; -1 owns nothing.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }
    void Reset(int fd)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
    // Gives up ownership without closing.
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

inline int OpenRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

inline int OpenAtRetrying(int folder, const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::openat(folder, path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads at most size bytes at the descriptor's position: 0 at the end, -1 with errno.
inline ssize_t ReadRetrying(int fd, char *buffer, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Writes at most size bytes: how many were written, -1 with errno.
inline ssize_t WriteRetrying(int fd, const char *data, std::size_t size)
{
    ssize_t n;
    do
        n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}
