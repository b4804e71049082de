// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/TFileWriter.h"

#include "editor/files/FileError.h"
#include "editor/files/FileMetadata.h"
#include "editor/files/Posix.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

QByteArray RandomLetters()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters;
    for (int k = 0; k < 6; ++k)
        letters += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return letters;
}

// A short hidden name in folder, whatever the length of the file's own name: it must fit
// wherever the file's name fits.
QByteArray TemporaryName(const QByteArray &folder)
{
    return folder + "/.quarn-" + RandomLetters();
}

// The name of the copy of a file's old bytes: hidden, and after the file's own name where that
// fits, so that whoever finds it after a crash sees whose bytes it holds.
QByteArray CopyName(const QByteArray &folder, const QByteArray &target)
{
    const QByteArray own = target.mid(target.lastIndexOf('/') + 1);
    const QByteArray name = "." + own + ".quarn-" + RandomLetters();
    if (name.size() > NAME_MAX)
        return TemporaryName(folder);
    return folder + "/" + name;
}

bool IsNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool IsRefused(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The attribute flags of a folder (append-only, immutable); none where the file system has none.
int FolderFlags(const QByteArray &folder)
{
    const TFd fd(OpenRetrying(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (fd.Get() < 0 || ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0)
        return 0;
    return flags;
}

bool IsMountPoint(const QByteArray &path)
{
    struct statx st {};
    return ::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

void FlushFolder(const QByteArray &folder)
{
    const TFd fd(OpenRetrying(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        (void)::fsync(fd.Get());
}

} // namespace

TFileWriter::TFileWriter(const QString &path, std::int64_t size)
    : FPath(path), FTarget(QFile::encodeName(path)), FSize(size)
{
    // A constructor that throws runs no destructor: what was opened or made so far goes here.
    try {
        Open();
    } catch (...) {
        Release();
        throw;
    }
}

void TFileWriter::Open()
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
        if (!S_ISREG(FStat.st_mode))
            throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
        // The replace must not sidestep a file's write protection.
        if (::access(FTarget.constData(), W_OK) != 0)
            Fail(FileErrorFormat::Create, errno);
        if (FStat.st_nlink > 1)
            FRoute = TRoute::InPlace;
    } else if (errno != ENOENT) {
        Fail(FileErrorFormat::Create, errno);
    }

    if (dangling)
        FRoute = TRoute::InPlace;
    if (FRoute == TRoute::Replace && (ReplaceRefused() || !OpenTemporary()))
        FRoute = TRoute::InPlace;
    if (FRoute == TRoute::InPlace)
        OpenInPlace();
}

// Where a rename over the file is known to fail, the route is chosen before a temporary file
// exists: one left in an append-only folder could never be removed, and a large one written for
// nothing costs the time of a whole save.
bool TFileWriter::ReplaceRefused()
{
    const int flags = FolderFlags(FFolder);
    if (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) {
        FCopyBeside = false;
        return true;
    }
    if (!FExists)
        return false;
    if (IsMountPoint(FTarget))
        return true;
    // In a sticky folder only the owner of a file or of the folder may replace the file; root
    // may as well.
    struct stat folder {};
    const uid_t self = ::geteuid();
    return self != 0 && ::stat(FFolder.constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
           FStat.st_uid != self && folder.st_uid != self;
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
            if (IsRefused(error)) {
                FCopyBeside = false;
                return false;
            }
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
    // O_NONBLOCK: a FIFO put in place after the look must not hold the open until a reader
    // comes. Writes to a regular file do not heed it.
    FFd = OpenRetrying(FTarget.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (FFd < 0)
        Fail(FileErrorFormat::Create, errno);
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (!S_ISREG(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
    }
    FOldSize = st.st_size;
    if (FOldSize > 0)
        KeepOldBytes();
    Reserve();
}

// The copy of the old bytes that a crash in the middle of the overwrite falls back on: made
// and flushed, name included, before the first byte of the file changes.
void TFileWriter::KeepOldBytes()
{
    const TFd source(OpenRetrying(FTarget.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (source.Get() < 0)
        Fail(FileErrorFormat::Write, errno);
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    QByteArray folder = FCopyBeside ? FFolder : temporary;
    // Unnamed while it fills, where the file system allows: a crash meanwhile leaves nothing.
    int fd = OpenRetrying(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && IsRefused(errno) && folder != temporary) {
        folder = temporary;
        fd = OpenRetrying(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    const bool unnamed = fd >= 0;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        FCopy = CopyName(folder, FTarget);
        fd = OpenRetrying(FCopy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            break;
        const int error = errno;
        FCopy.clear();
        if (error == EEXIST)
            continue;
        if (IsRefused(error) && folder != temporary) {
            folder = temporary;
            continue;
        }
        Fail(FileErrorFormat::Write, error);
    }
    if (fd < 0)
        Fail(FileErrorFormat::Write, EEXIST);
    const TFd copy(fd);
    CopyOldBytes(source.Get(), copy.Get());
    if (::fsync(copy.Get()) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (unnamed)
        FCopy = GiveName(copy.Get(), [&] { return CopyName(folder, FTarget); });
    FlushFolder(folder);
}

// Links the unnamed file fd under a fresh name from makeName.
QByteArray TFileWriter::GiveName(int fd, const std::function<QByteArray()> &makeName)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = makeName();
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            Fail(FileErrorFormat::Write, errno);
    }
    Fail(FileErrorFormat::Write, EEXIST);
}

void TFileWriter::CopyOldBytes(int from, int to)
{
    std::int64_t copied = 0;
    bool plain = false; // copy_file_range refused: read and write
    std::vector<char> buffer;
    for (;;) {
        ssize_t n;
        if (!plain) {
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF) && copied == 0) {
                plain = true;
                buffer.resize(1 << 20);
                continue;
            }
        } else {
            n = ReadRetrying(from, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = WriteRetrying(to, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w <= 0)
                    Fail(FileErrorFormat::Write, w < 0 ? errno : ENOSPC);
                done += w;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(FileErrorFormat::Write, errno);
        if (n == 0)
            break;
        copied += n;
    }
    // A file that shrank under us is no whole copy.
    if (copied < FOldSize)
        Fail(FileErrorFormat::Write, EIO);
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
    Release();
}

void TFileWriter::Release()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FCommitted && !FTemp.isEmpty())
        ::unlink(FTemp.constData());
    // Once the file's bytes have changed, a copy not yet removed holds the only whole version.
    if (!FTouched && !FCopy.isEmpty())
        ::unlink(FCopy.constData());
    FTemp.clear();
    FCopy.clear();
}

void TFileWriter::Fail(const char *format, int error)
{
    QString text = FileErrorText(format, FPath, error);
    if (FTouched && !FCopy.isEmpty())
        text += QStringLiteral(". The file on disk may be incomplete; its old bytes are kept in \"%1\".")
                    .arg(QFile::decodeName(FCopy));
    else if (FTouched)
        text += QStringLiteral(". The file on disk may be incomplete.");
    throw EFileError(text);
}

void TFileWriter::Write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = WriteRetrying(FFd, data, size);
        if (n < 0)
            Fail(FileErrorFormat::Write, errno);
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
    RemoveCopy();
}

// The copy has done its work once the new bytes are on disk. One that cannot be removed is
// said, never left without a word.
void TFileWriter::RemoveCopy()
{
    if (FCopy.isEmpty())
        return;
    if (::unlink(FCopy.constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        const QString copy = QFile::decodeName(FCopy);
        FCopy.clear();
        throw EFileError(QStringLiteral("The file \"%1\" was saved, but the copy of its old bytes "
                                        "\"%2\" could not be removed. %3")
                             .arg(FPath, copy, QString::fromLocal8Bit(std::strerror(error))));
    }
    FCopy.clear();
}

void TFileWriter::CommitInPlace()
{
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    // Only now that every new byte is on disk does the old tail go.
    if (::fstat(FFd, &FFinal) != 0)
        Fail(FileErrorFormat::Write, errno);
    if (FFinal.st_size != FWritten) {
        if (::ftruncate(FFd, FWritten) != 0 || ::fsync(FFd) != 0 || ::fstat(FFd, &FFinal) != 0)
            Fail(FileErrorFormat::Write, errno);
    }
    CloseChecked();
}

void TFileWriter::CommitReplace()
{
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (FUnnamed) {
        // The file gets a name only now, for the rename: a crash until here leaves nothing.
        FTemp = GiveName(FFd, [this] { return TemporaryName(FFolder); });
        FUnnamed = false;
    }
    // The rename follows the name at once: a crash between the two leaves the finished file
    // under its temporary name beside the old one. Closing the file, which has the file system
    // let go of its spare blocks, waits until after.
    if (::rename(FTemp.constData(), FTarget.constData()) != 0) {
        const int error = errno;
        // The target refuses to be replaced (a bind-mounted file, another user's file in a
        // sticky folder, a file on another device behind the same name): write it in place.
        if (error != EBUSY && error != EXDEV && error != EPERM && error != EACCES)
            Fail(FileErrorFormat::Write, error);
        // The temporary file's name goes first, so that a crash during the rewrite leaves no
        // copy behind; its bytes stay readable through the descriptor.
        if (::unlink(FTemp.constData()) != 0)
            throw EFileError(FileErrorText(FileErrorFormat::Write, FPath, error) +
                             QStringLiteral(". The new bytes are in \"%1\", which could not be removed.")
                                 .arg(QFile::decodeName(FTemp)));
        FTemp.clear();
        const TFd source(FFd);
        FFd = -1;
        RewriteInPlaceFrom(source.Get());
        return;
    }
    FTemp.clear();
    if (::fstat(FFd, &FFinal) != 0)
        Fail(FileErrorFormat::Write, errno);
    CloseChecked();
    FlushFolder(FFolder);
}

void TFileWriter::RewriteInPlaceFrom(int source)
{
    FRoute = TRoute::InPlace;
    FWritten = 0;
    OpenInPlace();
    // The temporary file was written through this descriptor: its bytes are read from the start.
    if (::lseek(source, 0, SEEK_SET) != 0)
        Fail(FileErrorFormat::Write, errno);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ReadRetrying(source, buffer.data(), buffer.size());
        if (n < 0)
            Fail(FileErrorFormat::Write, errno);
        if (n == 0)
            break;
        Write(buffer.data(), static_cast<std::size_t>(n));
    }
    CommitInPlace();
}
