// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/TFileWriter.h"

#include "editor/files/FileError.h"
#include "editor/files/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyBufferSize = 1 << 20;

QByteArray DirectoryOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// The name under which the system reaches what a descriptor holds, whatever names it has.
QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

QByteArray RandomLetters()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters;
    for (int k = 0; k < 6; ++k)
        letters += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return letters;
}

// A hidden name for a file of ours: after the file's own name where that fits, so that whoever
// finds it after a crash sees whose bytes it holds; short otherwise, since it must fit wherever
// the file's name fits.
QByteArray HiddenName(const QByteArray &own)
{
    const QByteArray tail = ".quarn-" + RandomLetters();
    if (!own.isEmpty() && 1 + own.size() + tail.size() <= NAME_MAX)
        return "." + own + tail;
    return tail;
}

// Runs attempt(name) under fresh hidden names until one is not taken already. Returns 0 with
// the name in name, or the error of the attempt (name left empty).
template <typename Attempt>
int UnderHiddenName(const QByteArray &own, QByteArray &name, Attempt attempt)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = HiddenName(own);
        const int error = attempt(name.constData());
        if (error == 0)
            return 0;
        if (error != EEXIST) {
            name.clear();
            return error;
        }
    }
    name.clear();
    return EEXIST;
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
int FolderFlags(int folder)
{
    const TFd fd(OpenAtRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (fd.Get() < 0 || ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0)
        return 0;
    return flags;
}

bool IsMountPoint(int file)
{
    struct statx st {};
    return ::statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Whether a file belongs to one of the kernel's own file systems (/proc, /sys and their kind),
// whose files are settings and reports with no bytes of their own to keep or replace.
bool IsKernelFile(int file)
{
    struct statfs fs {};
    if (::fstatfs(file, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

void FlushFolder(int folder)
{
    const TFd fd(OpenAtRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        (void)::fsync(fd.Get());
}

bool IsMemberOf(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int k = 0; k < got; ++k)
        if (groups[static_cast<std::size_t>(k)] == group)
            return true;
    return false;
}

// Whether a file we make in folder can be given the owner and group of the file st describes:
// only root gives a file away, and its owner may give it only a group of its own.
bool CanTakeOwner(const struct stat &st, const struct stat &folder)
{
    const uid_t self = ::geteuid();
    if (self == 0)
        return true;
    if (st.st_uid != self)
        return false;
    const gid_t made = (folder.st_mode & S_ISGID) ? folder.st_gid : ::getegid();
    return st.st_gid == made || IsMemberOf(st.st_gid);
}

// The mode the system gives a new file of ours: 0666 less the umask, read without changing it.
mode_t NewFileMode()
{
    mode_t mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

} // namespace

TFileWriter::TFileWriter(const QString &path, std::int64_t size) : FPath(path), FSize(size)
{
    // A constructor that throws runs no destructor: what was opened or made so far goes here.
    try {
        Locate();
        FRoute = ChooseRoute();
        Begin();
    } catch (...) {
        RemoveUnfinished();
        throw;
    }
}

TFileWriter::~TFileWriter()
{
    RemoveUnfinished();
}

// Finds the file as the system finds it for any program. A name the system will not follow
// (a link planted in a shared folder, a folder we may not search) is refused with its reason;
// only a missing name is a new file.
void TFileWriter::Locate()
{
    const QByteArray target = QFile::encodeName(FPath);
    FPlace.FolderText = DirectoryOf(target);
    FPlace.Name = target.mid(target.lastIndexOf('/') + 1);
    if (FPlace.Name.isEmpty() || FPlace.Name == "." || FPlace.Name == "..")
        Fail(FileErrorFormat::Create, EISDIR);
    FPlace.Folder.Reset(OpenRetrying(FPlace.FolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FPlace.Folder.Get() < 0)
        Fail(FileErrorFormat::Create, errno);

    struct stat entry {};
    if (::fstatat(FPlace.Folder.Get(), FPlace.Name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        Fail(FileErrorFormat::Create, errno);
    }
    const bool link = S_ISLNK(entry.st_mode);
    FPlace.File.Reset(OpenAtRetrying(FPlace.Folder.Get(), FPlace.Name.constData(),
                                     O_PATH | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    if (FPlace.File.Get() < 0) {
        if (errno != ENOENT)
            Fail(FileErrorFormat::Create, errno);
        // Creating through a link that names no file yet makes the file it names.
        FPlace.ThroughLink = link;
        return;
    }
    if (::fstat(FPlace.File.Get(), &FPlace.Stat) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (S_ISDIR(FPlace.Stat.st_mode))
        Fail(FileErrorFormat::Create, EISDIR);
    if (!S_ISREG(FPlace.Stat.st_mode))
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
    // The replace must not sidestep a file's write protection.
    if (::faccessat(AT_FDCWD, ProcPath(FPlace.File.Get()).constData(), W_OK, AT_EACCESS) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (link)
        FollowToFile();
}

// Through a link, the bytes go to the file it leads to, in that file's folder: the one the
// system reached, named by the system, and checked to be that file still.
void TFileWriter::FollowToFile()
{
    char reached[PATH_MAX];
    const ssize_t n = ::readlink(ProcPath(FPlace.File.Get()).constData(), reached, sizeof reached);
    if (n < 0)
        Fail(FileErrorFormat::Create, errno);
    if (static_cast<std::size_t>(n) >= sizeof reached)
        Fail(FileErrorFormat::Create, ENAMETOOLONG);
    const QByteArray path(reached, static_cast<int>(n));
    FPlace.FolderText = DirectoryOf(path);
    FPlace.Name = path.mid(path.lastIndexOf('/') + 1);
    FPlace.Folder.Reset(OpenRetrying(FPlace.FolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat there {};
    if (FPlace.Folder.Get() < 0 ||
        ::fstatat(FPlace.Folder.Get(), FPlace.Name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != FPlace.Stat.st_dev || there.st_ino != FPlace.Stat.st_ino)
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath,
                                       QStringLiteral("The file was moved while it was being saved.")));
}

// The one place the route is decided, from what can be known before a byte is written.
TFileWriter::TRoute TFileWriter::ChooseRoute() const
{
    if (FolderFlags(FPlace.Folder.Get()) & (FS_APPEND_FL | FS_IMMUTABLE_FL))
        // An append-only folder: a temporary file or copy left there could never be removed.
        return TRoute::InPlaceCopyInTemporaryFolder;
    if (FPlace.ThroughLink)
        // A link naming no file yet: the file is made where it points.
        return TRoute::InPlace;
    if (!Exists())
        return TRoute::Replace;
    if (IsKernelFile(FPlace.File.Get()))
        // A file of the kernel's (/proc, /sys): no temporary file or copy can stand for it, and
        // what it says to a write is the answer.
        return TRoute::KernelFile;
    const struct stat &st = FPlace.Stat;
    if (st.st_nlink > 1)
        // A hard-linked file: its other names must see the new bytes.
        return TRoute::InPlace;
    if (IsMountPoint(FPlace.File.Get()))
        // A bind-mounted file: a mount point cannot be renamed over.
        return TRoute::InPlace;
    struct stat folder {};
    if (::fstat(FPlace.Folder.Get(), &folder) != 0)
        // A folder that cannot be looked at.
        return TRoute::InPlace;
    const uid_t self = ::geteuid();
    if (self != 0 && (folder.st_mode & S_ISVTX) && st.st_uid != self && folder.st_uid != self)
        // Another user's file in a sticky folder: only its owner may replace it.
        return TRoute::InPlace;
    if (::faccessat(FPlace.Folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        // A folder we may not write to.
        return TRoute::InPlaceCopyInTemporaryFolder;
    if (!CanTakeOwner(st, folder))
        // A file whose owner or group a new file could not take.
        return TRoute::InPlace;
    // A file of one name in a folder we may write to.
    return TRoute::Replace;
}

void TFileWriter::Begin()
{
    if (FRoute == TRoute::Replace)
        OpenTemporary();
    else
        OpenInPlace();
}

// The temporary file of a replace, readable by us alone until the save is done. Unnamed, no
// one else can reach it, and a new file is made with the mode any new file gets here (the
// umask, a folder's default ACL); a named one is made for us alone and given its mode at the end.
void TFileWriter::OpenTemporary()
{
    const int folder = FPlace.Folder.Get();
    FFd.Reset(OpenAtRetrying(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, Exists() ? 0600 : 0666));
    FUnnamed = FFd.Get() >= 0;
    if (FUnnamed)
        return;
    const int error = UnderHiddenName({}, FTemp, [&](const char *name) {
        FFd.Reset(OpenAtRetrying(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return FFd.Get() >= 0 ? 0 : errno;
    });
    if (error == 0)
        return;
    if (IsRefused(error) && Exists()) {
        // The folder looked writable and is not: the file itself may still be.
        FRoute = TRoute::InPlaceCopyInTemporaryFolder;
        OpenInPlace();
        return;
    }
    Fail(FileErrorFormat::Create, error);
}

void TFileWriter::OpenInPlace()
{
    // An existing file is opened as the file found, never created: creating would run into
    // protections meant for new files in shared folders. O_NONBLOCK: a FIFO put in place after
    // the look must not hold the open until a reader comes; writes to a regular file do not
    // heed it.
    constexpr int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (Exists())
        FFd.Reset(OpenRetrying(ProcPath(FPlace.File.Get()).constData(), flags));
    else
        FFd.Reset(OpenAtRetrying(FPlace.Folder.Get(), FPlace.Name.constData(), flags | O_CREAT, 0666));
    if (FFd.Get() < 0)
        Fail(FileErrorFormat::Create, errno);
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (!S_ISREG(st.st_mode)) {
        FFd.Reset(-1);
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
    }
    if (FRoute == TRoute::KernelFile)
        return;
    FOldSize = st.st_size;
    if (FOldSize > 0)
        KeepOldBytes();
    Reserve();
}

int TFileWriter::CopyFolder() const
{
    return FCopyInTemporaryFolder ? FTemporaryFolder.Get() : FPlace.Folder.Get();
}

// The copy of the old bytes that a crash in the middle of the overwrite falls back on: made
// and flushed, name included, before the first byte of the file changes. It is for us alone.
void TFileWriter::KeepOldBytes()
{
    const TFd source(OpenRetrying(ProcPath(FFd.Get()).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (source.Get() < 0)
        Fail(FileErrorFormat::Write, errno);
    if (FRoute == TRoute::InPlaceCopyInTemporaryFolder)
        UseTemporaryFolderForCopy();
    TFd copy;
    bool unnamed = false;
    for (;;) {
        const int folder = CopyFolder();
        // Unnamed while it fills, where the file system allows: a crash meanwhile leaves nothing.
        copy.Reset(OpenAtRetrying(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        unnamed = copy.Get() >= 0;
        const int error = unnamed ? 0 : UnderHiddenName(FPlace.Name, FCopy, [&](const char *name) {
            copy.Reset(OpenAtRetrying(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return copy.Get() >= 0 ? 0 : errno;
        });
        if (error == 0)
            break;
        if (IsRefused(error) && !FCopyInTemporaryFolder) {
            UseTemporaryFolderForCopy();
            continue;
        }
        Fail(FileErrorFormat::Write, error);
    }
    CopyOldBytes(source.Get(), copy.Get());
    if (::fsync(copy.Get()) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (unnamed) {
        const QByteArray self = ProcPath(copy.Get());
        const int error = UnderHiddenName(FPlace.Name, FCopy, [&](const char *name) {
            return ::linkat(AT_FDCWD, self.constData(), CopyFolder(), name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
        if (error != 0)
            Fail(FileErrorFormat::Write, error);
    }
    FlushFolder(CopyFolder());
}

void TFileWriter::UseTemporaryFolderForCopy()
{
    FCopyInTemporaryFolder = true;
    if (FTemporaryFolder.Get() >= 0)
        return;
    FTemporaryFolderText = QFile::encodeName(QDir::tempPath());
    FTemporaryFolder.Reset(OpenRetrying(FTemporaryFolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FTemporaryFolder.Get() < 0)
        Fail(FileErrorFormat::Write, errno);
}

QString TFileWriter::CopyText() const
{
    const QByteArray &folder = FCopyInTemporaryFolder ? FTemporaryFolderText : FPlace.FolderText;
    return QFile::decodeName(folder == "/" ? "/" + FCopy : folder + "/" + FCopy);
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
                buffer.resize(CopyBufferSize);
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
    const int fd = FFd.Get();
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, FSize) == 0)
        return;
    int error = errno;
    if (IsNoSpace(error))
        Fail(FileErrorFormat::Write, error);
    if (FSize <= FOldSize)
        return; // no reservation without changing the size, and none needed beyond it
    // Without a reservation that keeps the size, grow the file over its end; its own bytes stay.
    error = ::posix_fallocate(fd, FOldSize, FSize - FOldSize);
    if (error == 0)
        return;
    // A failed reservation may have grown the file part of the way: back to its own size, or
    // the file is no longer what it was.
    if (::ftruncate(fd, FOldSize) != 0) {
        FTouched = FRoute != TRoute::Replace;
        Fail(FileErrorFormat::Write, errno);
    }
    if (IsNoSpace(error))
        Fail(FileErrorFormat::Write, error);
}

void TFileWriter::Write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = WriteRetrying(FFd.Get(), data, size);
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

void TFileWriter::Commit()
{
    if (FRoute == TRoute::Replace)
        CommitReplace();
    else
        CommitInPlace();
    FCommitted = true;
    RemoveCopy();
}

void TFileWriter::CommitReplace()
{
    if (::fsync(FFd.Get()) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    // Only now that its bytes are on disk is the file given to whoever may read the old one.
    if (Exists()) {
        if (!TakeOverMetadata()) {
            // A file whose owner, attributes or mode the new file could not take.
            FallBackInPlace();
            return;
        }
    } else if (!FUnnamed) {
        // Some file systems (FAT) keep one mode for all files and refuse to change it.
        (void)::fchmod(FFd.Get(), NewFileMode());
    }
    const int folder = FPlace.Folder.Get();
    if (FUnnamed) {
        // The file gets a name only now, for the rename: a crash until here leaves nothing.
        const QByteArray self = ProcPath(FFd.Get());
        const int error = UnderHiddenName({}, FTemp, [&](const char *name) {
            return ::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
        if (error != 0)
            Fail(FileErrorFormat::Write, error);
        FUnnamed = false;
    }
    // The rename follows the name at once: a crash between the two leaves the finished file
    // under its temporary name beside the old one. Closing the file, which has the file system
    // let go of its spare blocks, waits until after.
    if (::renameat(folder, FTemp.constData(), folder, FPlace.Name.constData()) != 0) {
        const int error = errno;
        // The target refuses to be replaced (a file on another device behind the same name, a
        // protection that shows only now, a file system that renames only onto free names, as
        // Debian 13's FUSE FAT driver does): write it in place.
        const bool refused = error == EBUSY || error == EXDEV || error == EPERM ||
                             error == EACCES || (error == EEXIST && Exists());
        if (!refused)
            Fail(FileErrorFormat::Write, error);
        FallBackInPlace();
        return;
    }
    FTemp.clear();
    if (::fstat(FFd.Get(), &FFinal) != 0)
        Fail(FileErrorFormat::Write, errno);
    CloseChecked();
    FlushFolder(folder);
}

bool TFileWriter::TakeOverMetadata()
{
    const int fd = FFd.Get();
    const struct stat &old = FPlace.Stat;
    struct stat temp {};
    if (::fstat(fd, &temp) != 0)
        return false;
    if ((temp.st_uid != old.st_uid || temp.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // Attributes before the mode: setting an ACL sets the group bits from its mask, and the
    // file's own mode then agrees with it again.
    if (!CopyExtendedAttributes(ProcPath(FPlace.File.Get()), fd))
        return false;
    const mode_t wanted = old.st_mode & 07777;
    if (::fstat(fd, &temp) != 0)
        return false;
    if ((temp.st_mode & 07777) == wanted)
        return true;
    if (::fchmod(fd, wanted) == 0)
        return true;
    // Some file systems (FAT) refuse mode changes but give every file the same mode anyway.
    return ::fstat(fd, &temp) == 0 && (temp.st_mode & 07777) == wanted;
}

// The replace could not be finished: the file is written in place from the temporary file,
// whose name goes first, so that a crash during the rewrite leaves no copy behind; its bytes
// stay readable through the descriptor.
void TFileWriter::FallBackInPlace()
{
    if (!FTemp.isEmpty()) {
        if (::unlinkat(FPlace.Folder.Get(), FTemp.constData(), 0) != 0) {
            const int error = errno;
            throw EFileError(FileErrorText(FileErrorFormat::Write, FPath, error) +
                             QStringLiteral(". The new bytes are in \"%1\", which could not be removed.")
                                 .arg(QFile::decodeName(FPlace.FolderText + "/" + FTemp)));
        }
        FTemp.clear();
    }
    FUnnamed = false;
    const TFd source(FFd.Release());
    FRoute = TRoute::InPlace;
    RewriteInPlaceFrom(source.Get());
}

void TFileWriter::RewriteInPlaceFrom(int source)
{
    FWritten = 0;
    OpenInPlace();
    // The temporary file was written through this descriptor: its bytes are read from the start.
    if (::lseek(source, 0, SEEK_SET) != 0)
        Fail(FileErrorFormat::Write, errno);
    std::vector<char> buffer(CopyBufferSize);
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

void TFileWriter::CommitInPlace()
{
    const int fd = FFd.Get();
    if (::fsync(fd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    // Only now that every new byte is on disk does the old tail go.
    if (::fstat(fd, &FFinal) != 0)
        Fail(FileErrorFormat::Write, errno);
    if (FFinal.st_size != FWritten && FRoute != TRoute::KernelFile) {
        if (::ftruncate(fd, FWritten) != 0 || ::fsync(fd) != 0 || ::fstat(fd, &FFinal) != 0)
            Fail(FileErrorFormat::Write, errno);
    }
    CloseChecked();
}

void TFileWriter::CloseChecked()
{
    const int fd = FFd.Release();
    if (::close(fd) != 0 && errno != EINTR)
        Fail(FileErrorFormat::Write, errno);
}

// The copy has done its work once the new bytes are on disk. One that cannot be removed is
// said, never left without a word.
void TFileWriter::RemoveCopy()
{
    if (FCopy.isEmpty())
        return;
    if (::unlinkat(CopyFolder(), FCopy.constData(), 0) != 0 && errno != ENOENT) {
        const int error = errno;
        const QString copy = CopyText();
        FCopy.clear();
        throw EFileError(QStringLiteral("The file \"%1\" was saved, but the copy of its old bytes "
                                        "\"%2\" could not be removed. %3")
                             .arg(FPath, copy, QString::fromLocal8Bit(std::strerror(error))));
    }
    FCopy.clear();
}

// After a failure (or a save never committed): the temporary file goes, and so does the copy
// of the old bytes while the file still holds them. Once the file's bytes have changed, the
// copy holds the only whole version and stays, and the message has said where.
void TFileWriter::RemoveUnfinished()
{
    FFd.Reset(-1);
    if (!FCommitted && !FTemp.isEmpty())
        (void)::unlinkat(FPlace.Folder.Get(), FTemp.constData(), 0);
    if (!FTouched && !FCopy.isEmpty())
        (void)::unlinkat(CopyFolder(), FCopy.constData(), 0);
    FTemp.clear();
    FCopy.clear();
}

void TFileWriter::Fail(const char *format, int error)
{
    QString text = FileErrorText(format, FPath, error);
    if (FTouched && !FCopy.isEmpty())
        text += QStringLiteral(". The file on disk may be incomplete; its old bytes are kept in \"%1\".")
                    .arg(CopyText());
    else if (FTouched)
        text += QStringLiteral(". The file on disk may be incomplete.");
    throw EFileError(text);
}
