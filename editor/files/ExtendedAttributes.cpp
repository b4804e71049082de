// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/ExtendedAttributes.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <vector>

namespace {

// The attribute names of a file, or nullopt-like false when they cannot be listed. A file
// system without extended attributes has none.
template <typename List> bool Names(List list, std::vector<QByteArray> &names)
{
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        // The spare byte keeps the buffer from being empty: a length of 0 would ask for the size
        // again instead of reading the list.
        buffer.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == ERANGE)
                continue; // grew in between
            return false;
        }
        // The names lie back to back, each ended by a zero byte. For user.a and user.bc the list
        // is 15 bytes long and k goes 0, 7, 15.
        for (ssize_t k = 0; k < got;) {
            const std::size_t n = std::strlen(buffer.data() + k);
            if (n > 0)
                names.emplace_back(buffer.data() + k, static_cast<int>(n));
            k += static_cast<ssize_t>(n) + 1;
        }
        return true;
    }
}

bool Value(const QByteArray &path, const QByteArray &name, std::vector<char> &value)
{
    // Asks for the size, then reads; ERANGE means the value grew in between, so both steps are
    // repeated.
    for (;;) {
        const ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got =
            ::getxattr(path.constData(), name.constData(), value.data(), value.size());
        if (got >= 0) {
            // The value may have shrunk since its size was asked for.
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

bool CopyExtendedAttributes(const QByteArray &path, int fd)
{
    std::vector<QByteArray> wanted;
    std::vector<QByteArray> present;
    // Both lists are read before fd is touched, so a failure to list leaves it unchanged. A later
    // failure can leave it partly altered.
    if (!Names([&](char *b, std::size_t n) { return ::listxattr(path.constData(), b, n); }, wanted))
        return false;
    if (!Names([&](char *b, std::size_t n) { return ::flistxattr(fd, b, n); }, present))
        return false;
    // If path has user.a and fd has user.a and system.posix_acl_access, only the latter is
    // removed.
    for (const QByteArray &name : present) {
        bool keep = false;
        for (const QByteArray &w : wanted)
            keep = keep || w == name;
        if (!keep && ::fremovexattr(fd, name.constData()) != 0)
            return false;
    }
    std::vector<char> value;
    for (const QByteArray &name : wanted) {
        if (!Value(path, name, value))
            return false;
        // Flags of 0 create the attribute or replace it, so names present on both sides also take
        // the value from path.
        if (::fsetxattr(fd, name.constData(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}
