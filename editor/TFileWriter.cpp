// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TFileWriter.h"

#include "editor/FileError.h"
#include "editor/FileMetadata.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray DirectoryOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// A short hidden name in folder, whatever the length of the file's own name: it must fit
// wherever the file's name fits.
QByteArray TemporaryName(const QByteArray &folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = folder + "/.quarn-";
    for (int k = 0; k < 6; ++k)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

int OpenRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

TFileWriter::TFileWriter(const QString &path, std::int64_t size)
    : FPath(path), FTarget(QFile::encodeName(path)), FSize(size)
{
    struct stat linkStat {};
    bool dangling = false;
    if (::lstat(FTarget.constData(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(FTarget.constData(), resolved))
            FTarget = resolved;
        else
            dangling = true; // creating through the link makes the file it names
    }
    FFolder = DirectoryOf(FTarget);

    if (::stat(FTarget.constData(), &FStat) == 0) {
        FExists = true;
        if (S_ISDIR(FStat.st_mode))
            Fail(FileErrorFormat::Create, EISDIR);
        if (S_ISFIFO(FStat.st_mode) || S_ISSOCK(FStat.st_mode))
            throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
        // The replace must not sidestep a file's write protection.
        if (::access(FTarget.constData(), W_OK) != 0)
            Fail(FileErrorFormat::Create, errno);
        if (S_ISCHR(FStat.st_mode) || S_ISBLK(FStat.st_mode))
            FRoute = TRoute::Device;
        else if (FStat.st_nlink > 1)
            FRoute = TRoute::InPlace;
    } else if (errno != ENOENT) {
        Fail(FileErrorFormat::Create, errno);
    }

    if (dangling)
        FRoute = TRoute::InPlace;
    if (FRoute == TRoute::Replace && !OpenTemporary())
        FRoute = TRoute::InPlace;
    if (FRoute != TRoute::Replace)
        OpenInPlace();
}

// The temporary file of a replace, owned and marked like the file it replaces. False where the
// replace cannot keep what the file has (the caller writes in place then).
bool TFileWriter::OpenTemporary()
{
    FFd = OpenRetrying(FFolder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    FUnnamed = FFd >= 0;
    for (int attempt = 0; FFd < 0 && attempt < 100; ++attempt) {
        FTemp = TemporaryName(FFolder);
        FFd = OpenRetrying(FTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (FFd < 0) {
            const int error = errno;
            FTemp.clear();
            if (error == EEXIST)
                continue;
            // A folder we may not write to: the file itself may still be writable.
            if (error == EACCES || error == EPERM || error == EROFS)
                return false;
            Fail(FileErrorFormat::Create, error);
        }
    }
    if (FFd < 0)
        Fail(FileErrorFormat::Create, EEXIST);
    if (!FExists || TakeOverMetadata())
        return true;
    ::close(FFd);
    FFd = -1;
    if (!FTemp.isEmpty()) {
        ::unlink(FTemp.constData());
        FTemp.clear();
    }
    FUnnamed = false;
    return false;
}

bool TFileWriter::TakeOverMetadata()
{
    struct stat temp {};
    if (::fstat(FFd, &temp) != 0)
        return false;
    if ((temp.st_uid != FStat.st_uid || temp.st_gid != FStat.st_gid) &&
        ::fchown(FFd, FStat.st_uid, FStat.st_gid) != 0)
        return false;
    // Attributes before the mode: setting an ACL sets the group bits from its mask, and the
    // file's own mode then agrees with it again.
    if (!CopyExtendedAttributes(FTarget, FFd))
        return false;
    const mode_t wanted = FStat.st_mode & 07777;
    if (::fstat(FFd, &temp) != 0)
        return false;
    if ((temp.st_mode & 07777) == wanted)
        return true;
    if (::fchmod(FFd, wanted) == 0)
        return true;
    // Some file systems (FAT) refuse mode changes but give every file the same mode anyway.
    return ::fstat(FFd, &temp) == 0 && (temp.st_mode & 07777) == wanted;
}

void TFileWriter::OpenInPlace()
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    if (FRoute == TRoute::Device)
        flags |= O_NONBLOCK; // never wait in open for a device that is not ready
    FFd = OpenRetrying(FTarget.constData(), flags, 0666);
    if (FFd < 0)
        Fail(FileErrorFormat::Create, errno);
    if (FRoute == TRoute::Device) {
        const int current = ::fcntl(FFd, F_GETFL);
        if (current >= 0)
            (void)::fcntl(FFd, F_SETFL, current & ~O_NONBLOCK);
        return;
    }
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (!S_ISREG(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
    }
    FOldSize = st.st_size;
    Reserve();
}

// Claims the space of the new bytes before the first one is written, so that a full disk is
// reported while the file is still whole.
void TFileWriter::Reserve()
{
    if (FSize <= 0)
        return;
    if (::fallocate(FFd, FALLOC_FL_KEEP_SIZE, 0, FSize) == 0)
        return;
    int error = errno;
    if (IsNoSpace(error))
        Fail(FileErrorFormat::Write, error);
    if (FSize <= FOldSize)
        return; // no reservation without changing the size, and none needed beyond it
    // Without a reservation that keeps the size, grow the file over its end; its own bytes stay.
    error = ::posix_fallocate(FFd, FOldSize, FSize - FOldSize);
    if (error == 0)
        return;
    // A failed reservation may have grown the file part of the way: back to its own size, or
    // the file is no longer what it was.
    if (::ftruncate(FFd, FOldSize) != 0) {
        FTouched = FRoute != TRoute::Replace;
        Fail(FileErrorFormat::Write, errno);
    }
    if (IsNoSpace(error))
        Fail(FileErrorFormat::Write, error);
}

TFileWriter::~TFileWriter()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FCommitted && !FTemp.isEmpty())
        ::unlink(FTemp.constData());
}

void TFileWriter::Fail(const char *format, int error)
{
    QString text = FileErrorText(format, FPath, error);
    if (FTouched)
        text += QStringLiteral(". The file on disk may be incomplete.");
    throw EFileError(text);
}

void TFileWriter::Write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(FFd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(FileErrorFormat::Write, errno);
        }
        if (n == 0)
            Fail(FileErrorFormat::Write, ENOSPC);
        FTouched = FRoute != TRoute::Replace;
        data += n;
        size -= static_cast<std::size_t>(n);
        FWritten += n;
    }
}

void TFileWriter::CloseChecked()
{
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(FileErrorFormat::Write, errno);
}

void TFileWriter::Commit()
{
    if (FRoute == TRoute::Replace)
        CommitReplace();
    else
        CommitInPlace();
    FCommitted = true;
}

void TFileWriter::CommitInPlace()
{
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (FRoute == TRoute::InPlace) {
        // Only now that every new byte is on disk does the old tail go.
        struct stat st {};
        if (::fstat(FFd, &st) != 0)
            Fail(FileErrorFormat::Write, errno);
        if (st.st_size != FWritten) {
            if (::ftruncate(FFd, FWritten) != 0 || ::fsync(FFd) != 0)
                Fail(FileErrorFormat::Write, errno);
        }
    }
    CloseChecked();
}

void TFileWriter::CommitReplace()
{
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (FUnnamed) {
        // The file gets a name only now, for the rename: a crash until here leaves nothing.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(FFd);
        for (int attempt = 0; FUnnamed && attempt < 100; ++attempt) {
            FTemp = TemporaryName(FFolder);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, FTemp.constData(), AT_SYMLINK_FOLLOW) == 0) {
                FUnnamed = false;
                break;
            }
            const int error = errno;
            FTemp.clear();
            if (error != EEXIST)
                Fail(FileErrorFormat::Write, error);
        }
        if (FUnnamed)
            Fail(FileErrorFormat::Write, EEXIST);
    }
    // The rename follows the name at once: a crash between the two leaves the finished file
    // under its temporary name beside the old one. Closing the file, which has the file system
    // let go of its spare blocks, waits until after.
    if (::rename(FTemp.constData(), FTarget.constData()) != 0) {
        const int error = errno;
        ::close(FFd);
        FFd = -1;
        // The target refuses to be replaced (a bind-mounted file, another user's file in a
        // sticky folder, a file on another device behind the same name): write it in place.
        if (error != EBUSY && error != EXDEV && error != EPERM && error != EACCES)
            Fail(FileErrorFormat::Write, error);
        RewriteInPlaceFromTemporary();
        return;
    }
    FTemp.clear();
    CloseChecked();
    const int folder = OpenRetrying(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

void TFileWriter::RewriteInPlaceFromTemporary()
{
    const int source = OpenRetrying(FTemp.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        Fail(FileErrorFormat::Write, errno);
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{source};
    FRoute = TRoute::InPlace;
    FWritten = 0;
    OpenInPlace();
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(FileErrorFormat::Write, errno);
        }
        if (n == 0)
            break;
        Write(buffer.data(), static_cast<std::size_t>(n));
    }
    CommitInPlace();
    ::unlink(FTemp.constData());
    FTemp.clear();
}
