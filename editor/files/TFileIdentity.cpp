// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/TFileIdentity.h"

#include "editor/files/FileError.h"
#include "editor/files/Posix.h"
#include "editor/files/TFileReader.h"
#include "editor/files/TFileWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>
#include <vector>

// Debian's libxxhash, whose dispatching entry points pick the widest vector unit the processor
// has when the program runs (AVX2 where there is one): two to three times as fast as the
// portable form. apt's own library depends on it, so every Debian system has it.
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#endif

namespace {

bool SameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::int64_t Nanoseconds(const timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// How far apart two writes must be for the file's times to tell them apart. A file system that
// keeps whole seconds shows it in its times (no fraction in either): FAT keeps two seconds, so
// two are assumed. Elsewhere the system stamps files from a clock that moves one tick at a
// time (a few milliseconds); a tenth of a second is clear of any tick and of a remote file
// system's rounding.
std::int64_t Granularity(const struct stat &st)
{
    if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0)
        return 2 * std::int64_t(1000000000);
    return 100 * std::int64_t(1000000);
}

// How far a file system's clock may lag behind ours where its times are whole seconds: those
// are FAT, and the file servers and user-space file systems that stamp files from a clock of
// their own, which may be minutes behind. Within that, our clock cannot tell whether the times
// are older than the file system's granularity.
constexpr std::int64_t LaggingClockNs = 3600 * std::int64_t(1000000000);

// Whether another write after the remembered one must show in the times: they were older than
// the granularity when remembered, by the file system's clock. Times from the future (another
// machine's clock) are not; whole-second times are only once far older than any lag.
bool TimesTellLaterWrites(const struct stat &st)
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const std::int64_t latest = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    return Nanoseconds(now) - latest > Granularity(st) + (wholeSeconds ? LaggingClockNs : 0);
}

// The hash of the bytes of the file open at fd, which it owns; false when it cannot be read
// to the end.
bool HashOfFile(int opened, std::uint64_t &hash)
{
    const TFd fd(opened);
    return fd.Get() >= 0 && HashOfOpenFile(fd.Get(), hash);
}

} // namespace

TFileIdentity TFileIdentity::Of(const struct stat &st, std::uint64_t hash)
{
    TFileIdentity identity;
    identity.Known = true;
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
    identity.Size = st.st_size;
    identity.Modified = st.st_mtim;
    identity.Changed = st.st_ctim;
    identity.Hash = hash;
    identity.CompareBytes = !TimesTellLaterWrites(st);
    return identity;
}

TFileIdentity TFileIdentity::OfSaved(const struct stat &st, std::uint64_t hash)
{
    TFileIdentity identity = Of(st, hash);
    identity.CompareBytes = true;
    return identity;
}

struct TContentHash::TState {
    XXH3_state_t *State;
};

TContentHash::TContentHash() : FState(std::make_unique<TState>(TState{XXH3_createState()}))
{
    if (!FState->State)
        throw std::bad_alloc();
    XXH3_64bits_reset(FState->State);
}

TContentHash::~TContentHash()
{
    XXH3_freeState(FState->State);
}

void TContentHash::Add(const char *data, std::size_t size)
{
    XXH3_64bits_update(FState->State, data, size);
}

std::uint64_t TContentHash::Value() const
{
    return XXH3_64bits_digest(FState->State);
}

namespace {

// Whether the file st describes is another than the one remembered; hashOf(hash) gives the hash
// of its bytes, false where they cannot be read.
template <typename HashOf>
bool Differs(const struct stat &st, const TFileIdentity &remembered, HashOf hashOf)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (st.st_size != remembered.Size)
        return true;
    if (!remembered.CompareBytes && remembered.SameFile(st) &&
        SameTime(st.st_mtim, remembered.Modified) && SameTime(st.st_ctim, remembered.Changed))
        return false;
    std::uint64_t hash = 0;
    return !hashOf(hash) || hash != remembered.Hash;
}

} // namespace

bool HashOfOpenFile(int fd, std::uint64_t &hash)
{
    TContentHash content;
    std::vector<char> buffer(TransferChunkSize);
    ssize_t n;
    while ((n = ReadRetrying(fd, buffer.data(), buffer.size())) > 0)
        content.Add(buffer.data(), static_cast<std::size_t>(n));
    hash = content.Value();
    return n == 0;
}

bool ChangedOnDisk(const QString &path, const TFileIdentity &remembered)
{
    if (!remembered.Known)
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        throw EFileError(FileErrorText(FileErrorFormat::Create, path, errno));
    }
    return Differs(st, remembered, [&](std::uint64_t &hash) {
        return HashOfFile(
            OpenRetrying(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), hash);
    });
}

bool ChangedOnDisk(TFileWriter &found, const TFileIdentity &remembered)
{
    if (!remembered.Known || !found.Exists())
        return false;
    return Differs(found.Found(), remembered,
                   [&](std::uint64_t &hash) { return found.HashFound(hash); });
}

bool NameReaches(const QString &path, const TFileIdentity &remembered)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && remembered.SameFile(st);
}
