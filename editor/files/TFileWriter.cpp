// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/TFileWriter.h"

#include "editor/files/ExtendedAttributes.h"
#include "editor/files/FileError.h"
#include "editor/files/TFileIdentity.h"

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
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyBufferSize = 1 << 20;

QByteArray DirectoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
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

// Whether the system's /proc is there to reach a descriptor's file by (a chroot or a container
// may have none).
bool HasProc()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

bool SameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask when the program started, before any thread could create a file: the one fallback
// where /proc cannot tell the umask in force now (the program never changes it).
const mode_t StartUmask = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

QByteArray RandomLetters()
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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
    QByteArray tail = ".quarn-" + RandomLetters();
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
    struct statx st = {};
    return ::statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Whether a file belongs to one of the kernel's own file systems (/proc, /sys and their kind),
// whose files are settings and reports with no bytes of their own to keep or replace.
bool IsKernelFile(int file)
{
    struct statfs fs = {};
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

// The kernel's fs.protected_regular: 0 off, 1 for world-writable sticky folders, 2 for
// group-writable ones too. Where it cannot be read (no /proc), 1, the usual setting.
int ProtectedRegular()
{
    int level = 1;
    if (FILE *setting = std::fopen("/proc/sys/fs/protected_regular", "re")) {
        if (std::fscanf(setting, "%d", &level) != 1)
            level = 1;
        std::fclose(setting);
    }
    return level;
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
    mode_t mask = StartUmask;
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

// Whether the files at a and b hold the same bytes.
bool SameBytes(int a, int b)
{
    std::vector<char> x(CopyBufferSize), y(CopyBufferSize);
    for (;;) {
        const ssize_t n = ReadRetrying(a, x.data(), x.size());
        if (n < 0)
            return false;
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(n)) {
            const ssize_t m = ReadRetrying(b, y.data() + got, static_cast<std::size_t>(n) - got);
            if (m <= 0)
                return false;
            got += static_cast<std::size_t>(m);
        }
        if (n == 0) {
            char more;
            return ReadRetrying(b, &more, 1) == 0;
        }
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0)
            return false;
    }
}

} // namespace

TFileWriter::TFileWriter(const QString &path, std::int64_t size) : FPath(path), FSize(size)
{
    // A constructor that throws runs no destructor: what was opened or made so far goes here.
    try {
        Locate();
        FFacts = GatherFacts();
        FDecision = Decide(FFacts);
        // As the kernel answers cat > there.
        if (FDecision.Route == TRoute::Refused)
            Fail(FileErrorFormat::Create, EACCES);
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
    FPlace.Folder.Reset(
        OpenRetrying(FPlace.FolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FPlace.Folder.Get() < 0)
        Fail(FileErrorFormat::Create, errno);

    struct stat entry = {};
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
    if (::faccessat(FPlace.File.Get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0 &&
        (errno != EINVAL ||
         ::faccessat(AT_FDCWD, ProcPath(FPlace.File.Get()).constData(), W_OK, AT_EACCESS) != 0))
        Fail(FileErrorFormat::Create, errno);
    if (link)
        FollowToFile();
}

// Through a link, the bytes go to the file it leads to, in that file's folder: the one the
// system reached, named by the system, and checked to be that file still.
void TFileWriter::FollowToFile()
{
    char reached[PATH_MAX];
    ssize_t n = ::readlink(ProcPath(FPlace.File.Get()).constData(), reached, sizeof reached);
    QByteArray path;
    if (n >= 0) {
        if (static_cast<std::size_t>(n) >= sizeof reached)
            Fail(FileErrorFormat::Create, ENAMETOOLONG);
        path = QByteArray(reached, static_cast<int>(n));
    } else {
        if (HasProc())
            Fail(FileErrorFormat::Create, errno);
        // Without /proc the links are followed here, one at a time, as the system did.
        QByteArray folder = FPlace.FolderText;
        QByteArray name = FPlace.Name;
        for (int hops = 0;; ++hops) {
            if (hops == 40)
                Fail(FileErrorFormat::Create, ELOOP);
            const TFd at(OpenRetrying(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            struct stat st = {};
            if (at.Get() < 0 ||
                ::fstatat(at.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                Fail(FileErrorFormat::Create, errno);
            if (!S_ISLNK(st.st_mode))
                break;
            n = ::readlinkat(at.Get(), name.constData(), reached, sizeof reached);
            if (n < 0)
                Fail(FileErrorFormat::Create, errno);
            if (static_cast<std::size_t>(n) >= sizeof reached)
                Fail(FileErrorFormat::Create, ENAMETOOLONG);
            const QByteArray target(reached, static_cast<int>(n));
            const QByteArray next = target.startsWith('/') ? target : folder + "/" + target;
            folder = DirectoryOf(next);
            name = next.mid(next.lastIndexOf('/') + 1);
        }
        path = folder + "/" + name;
    }
    FPlace.FolderText = DirectoryOf(path);
    FPlace.Name = path.mid(path.lastIndexOf('/') + 1);
    FPlace.Folder.Reset(
        OpenRetrying(FPlace.FolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat there = {};
    if (FPlace.Folder.Get() < 0 ||
        ::fstatat(FPlace.Folder.Get(), FPlace.Name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameInode(there, FPlace.Stat))
        throw EFileError(
            FileErrorText(FileErrorFormat::Create, FPath,
                          QStringLiteral("The file was moved while it was being saved.")));
}

// Opens the file a descriptor holds anew: through /proc where it is there, else by its name in
// its folder, checked to be the same file.
int TFileWriter::Reopen(int fd, int flags) const
{
    const int again = OpenRetrying(ProcPath(fd).constData(), flags);
    if (again >= 0 || HasProc())
        return again;
    struct stat held = {};
    if (::fstat(fd, &held) != 0)
        return -1;
    TFd named(OpenAtRetrying(FPlace.Folder.Get(), FPlace.Name.constData(), flags | O_NOFOLLOW));
    if (named.Get() < 0)
        return -1;
    struct stat st = {};
    if (::fstat(named.Get(), &st) != 0)
        return -1;
    if (!SameInode(st, held)) {
        errno = ESTALE;
        return -1;
    }
    return named.Release();
}

int TFileWriter::OpenFoundForReading() const
{
    if (!Exists()) {
        errno = ENOENT;
        return -1;
    }
    return Reopen(FPlace.File.Get(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// What the route depends on, looked at once.
TFileWriter::TFacts TFileWriter::GatherFacts() const
{
    TFacts facts;
    facts.Exists = Exists();
    facts.ThroughLink = FPlace.ThroughLink;
    facts.FolderAppendOnly =
        (FolderFlags(FPlace.Folder.Get()) & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    if (!facts.Exists)
        return facts;
    const struct stat &st = FPlace.Stat;
    facts.KernelFile = IsKernelFile(FPlace.File.Get());
    facts.HardLinked = st.st_nlink > 1;
    facts.MountPoint = IsMountPoint(FPlace.File.Get());
    struct stat folder = {};
    facts.FolderKnown = ::fstat(FPlace.Folder.Get(), &folder) == 0;
    if (!facts.FolderKnown)
        return facts;
    const uid_t self = ::geteuid();
    facts.OthersFileInStickyFolder =
        self != 0 && (folder.st_mode & S_ISVTX) && st.st_uid != self && folder.st_uid != self;
    // root's alone: its bytes must never become readable by the user who planted the file,
    // where the kernel refuses root's cat >. Another user writing a file shared with it (a 0666
    // file of a third user) is writing what it was given to write, in place.
    if (self == 0 && (folder.st_mode & S_ISVTX) && st.st_uid != self &&
        st.st_uid != folder.st_uid) {
        const int level = ProtectedRegular();
        facts.ProtectedInStickyFolder = (level >= 1 && (folder.st_mode & S_IWOTH)) ||
                                        (level >= 2 && (folder.st_mode & S_IWGRP));
    }
    facts.FolderWritable = ::faccessat(FPlace.Folder.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    facts.OwnerTakeable = CanTakeOwner(st, folder);
    return facts;
}

// The one place the route is decided, in this order.
TFileWriter::TDecision TFileWriter::Decide(const TFacts &f)
{
    if (f.ProtectedInStickyFolder)
        return {TRoute::Refused, TReason::ProtectedInStickyFolder};
    if (f.FolderAppendOnly)
        return {TRoute::InPlaceCopyInTemporaryFolder, TReason::AppendOnlyFolder};
    if (f.ThroughLink)
        return {TRoute::InPlace, TReason::LinkToNoFile};
    if (!f.Exists)
        return {TRoute::Replace, TReason::NewFile};
    if (f.KernelFile)
        return {TRoute::KernelFile, TReason::KernelFile};
    if (f.HardLinked)
        return {TRoute::InPlace, TReason::HardLinked};
    if (f.MountPoint)
        return {TRoute::InPlace, TReason::MountPoint};
    if (!f.FolderKnown)
        return {TRoute::InPlace, TReason::FolderUnknown};
    if (f.OthersFileInStickyFolder)
        return {TRoute::InPlace, TReason::OthersFileInStickyFolder};
    if (!f.FolderWritable)
        return {TRoute::InPlaceCopyInTemporaryFolder, TReason::FolderNotWritable};
    if (!f.OwnerTakeable)
        return {TRoute::InPlace, TReason::OwnerNotTakeable};
    // Met on the way, where everything above allowed a replace.
    if (f.TemporaryRefused)
        return {TRoute::InPlaceCopyInTemporaryFolder, TReason::TemporaryRefused};
    if (f.ReplaceRefused)
        return {TRoute::InPlace, TReason::ReplaceRefused};
    return {TRoute::Replace, TReason::SingleFile};
}

void TFileWriter::Redecide()
{
    FDecision = Decide(FFacts);
}

void TFileWriter::Begin()
{
    if (FDecision.Route == TRoute::Replace)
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
    // Unnamed only where the system can give it a name at the end (through /proc).
    if (HasProc())
        FFd.Reset(
            OpenAtRetrying(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, Exists() ? 0600 : 0666));
    FUnnamed = FFd.Get() >= 0;
    if (FUnnamed)
        return;
    const int error = UnderHiddenName({}, FTemp, [&](const char *name) {
        FFd.Reset(
            OpenAtRetrying(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return FFd.Get() >= 0 ? 0 : errno;
    });
    if (error == 0)
        return;
    if (IsRefused(error) && Exists()) {
        // The folder looked writable and is not: the file itself may still be.
        FFacts.TemporaryRefused = true;
        Redecide();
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
        FFd.Reset(Reopen(FPlace.File.Get(), flags));
    else
        FFd.Reset(
            OpenAtRetrying(FPlace.Folder.Get(), FPlace.Name.constData(), flags | O_CREAT, 0666));
    if (FFd.Get() < 0)
        Fail(FileErrorFormat::Create, errno);
    struct stat st = {};
    if (::fstat(FFd.Get(), &st) != 0)
        Fail(FileErrorFormat::Create, errno);
    if (!S_ISREG(st.st_mode)) {
        FFd.Reset(-1);
        throw EFileError(FileErrorText(FileErrorFormat::Create, FPath, NotRegularFileReason()));
    }
    if (FDecision.Route == TRoute::KernelFile)
        return;
    FOldSize = st.st_size;
    if (!FCopy.isEmpty() && FKeptSize != FOldSize)
        DropCopy(); // the file changed size since its bytes were copied
    if (FOldSize > 0 && FCopy.isEmpty())
        KeepOldBytes(nullptr);
    Reserve();
}

int TFileWriter::CopyFolder() const
{
    return FCopyInTemporaryFolder ? FTemporaryFolder.Get() : FPlace.Folder.Get();
}

// The copy of the old bytes that a crash in the middle of the overwrite falls back on: made
// and flushed, name included, before the first byte of the file changes. It is for us alone.
void TFileWriter::KeepOldBytes(TContentHash *hash)
{
    // A file made through a link since it was found has no descriptor of its own yet.
    const TFd source(Exists() ? OpenFoundForReading()
                              : Reopen(FFd.Get(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (source.Get() < 0)
        Fail(FileErrorFormat::Write, errno);
    if (FDecision.Route == TRoute::InPlaceCopyInTemporaryFolder)
        UseTemporaryFolderForCopy();
    TFd copy;
    bool unnamed = false;
    for (;;) {
        const int folder = CopyFolder();
        // Unnamed while it fills, where the file system allows: a crash meanwhile leaves nothing.
        copy.Reset(HasProc() ? OpenAtRetrying(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                             : -1);
        unnamed = copy.Get() >= 0;
        const int error = unnamed ? 0 : UnderHiddenName(FPlace.Name, FCopy, [&](const char *name) {
            copy.Reset(OpenAtRetrying(folder, name,
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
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
    CopyOldBytes(source.Get(), copy.Get(), hash);
    if (::fsync(copy.Get()) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (unnamed) {
        const QByteArray self = ProcPath(copy.Get());
        const int error = UnderHiddenName(FPlace.Name, FCopy, [&](const char *name) {
            return ::linkat(AT_FDCWD, self.constData(), CopyFolder(), name, AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
        if (error != 0)
            Fail(FileErrorFormat::Write, error);
    }
    FlushFolder(CopyFolder());
    // Locked while this save may need it: another instance that opens the file meanwhile
    // leaves the copy alone (a killed save's lock goes with it).
    (void)::flock(copy.Get(), LOCK_EX | LOCK_NB);
    FCopyHeld.Reset(copy.Release());
}

void TFileWriter::UseTemporaryFolderForCopy()
{
    FCopyInTemporaryFolder = true;
    if (FTemporaryFolder.Get() >= 0)
        return;
    FTemporaryFolderText = QFile::encodeName(QDir::tempPath());
    FTemporaryFolder.Reset(
        OpenRetrying(FTemporaryFolderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FTemporaryFolder.Get() < 0)
        Fail(FileErrorFormat::Write, errno);
}

QString TFileWriter::CopyText() const
{
    const QByteArray &folder = FCopyInTemporaryFolder ? FTemporaryFolderText : FPlace.FolderText;
    return QFile::decodeName(folder == "/" ? "/" + FCopy : folder + "/" + FCopy);
}

void TFileWriter::CopyOldBytes(int from, int to, TContentHash *hash)
{
    std::int64_t copied = 0;
    bool plain =
        hash != nullptr; // copy_file_range refused, or the bytes are hashed: read and write
    std::vector<char> buffer(plain ? CopyBufferSize : 0);
    for (;;) {
        ssize_t n;
        if (!plain) {
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF) &&
                copied == 0) {
                plain = true;
                buffer.resize(CopyBufferSize);
                continue;
            }
        } else {
            n = ReadRetrying(from, buffer.data(), buffer.size());
            if (hash && n > 0)
                hash->Add(buffer.data(), static_cast<std::size_t>(n));
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w =
                    WriteRetrying(to, buffer.data() + done, static_cast<std::size_t>(n - done));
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
    FKeptSize = copied;
}

void TFileWriter::DropCopy()
{
    if (!FCopy.isEmpty())
        (void)::unlinkat(CopyFolder(), FCopy.constData(), 0);
    FCopy.clear();
    FCopyHeld.Reset(-1);
    FKeptSize = -1;
}

bool TFileWriter::HashFound(std::uint64_t &hash)
{
    if (!Exists())
        return false;
    const bool inPlace = FDecision.Route == TRoute::InPlace ||
                         FDecision.Route == TRoute::InPlaceCopyInTemporaryFolder;
    if (inPlace && FPlace.Stat.st_size > 0 && FCopy.isEmpty()) {
        TContentHash content;
        FOldSize = FPlace.Stat.st_size;
        try {
            KeepOldBytes(&content);
        } catch (const EFileError &) {
            // Begin tries again and says why.
            DropCopy();
            return false;
        }
        hash = content.Value();
        return true;
    }
    const TFd fd(OpenFoundForReading());
    return fd.Get() >= 0 && HashOfOpenFile(fd.Get(), hash);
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
        FTouched = FDecision.Route != TRoute::Replace;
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
        FTouched = FDecision.Route != TRoute::Replace;
        data += n;
        size -= static_cast<std::size_t>(n);
        FWritten += n;
    }
}

void TFileWriter::Commit()
{
    if (FDecision.Route == TRoute::Replace)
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
            return ::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
        if (error != 0)
            Fail(FileErrorFormat::Write, error);
        FUnnamed = false;
    }
    // The rename follows the name at once: a crash between the two leaves the finished file
    // under its temporary name beside the old one. Closing the file, which has the file system
    // let go of its spare blocks, waits until after. In a folder others may write to, another
    // user could have renamed a file of theirs over the temporary name: only our own file
    // is renamed into place.
    CheckStillOurs(FTemp);
    if (!Exists()) {
        // A new file never replaces a name that appeared after the look (another user's file
        // in a shared folder): the save fails and says so. Where the file system cannot tell
        // renames that replace from those that do not, the plain rename stands.
        if (::renameat2(folder, FTemp.constData(), folder, FPlace.Name.constData(),
                        RENAME_NOREPLACE) == 0) {
            if (!NameHoldsOurs(FPlace.Name)) {
                // Another user's file, renamed over the temporary name: back where they put it.
                (void)::renameat2(folder, FPlace.Name.constData(), folder, FTemp.constData(),
                                  RENAME_NOREPLACE);
                CheckStillOurs(FTemp);
            }
            FinishReplace(true);
            return;
        }
        if (errno == EEXIST)
            throw EFileError(FileErrorText(
                FileErrorFormat::Create, FPath,
                QStringLiteral("Another file of this name appeared while it was being saved.")));
        if (errno != EINVAL)
            Fail(FileErrorFormat::Write, errno);
    }
    if (Exists() && ::renameat2(folder, FTemp.constData(), folder, FPlace.Name.constData(),
                                RENAME_EXCHANGE) == 0) {
        // Exchanged rather than renamed over, so that a file another user renamed over the
        // temporary name meanwhile is found before the old file is gone: exchanged back, the
        // old file stands and the save says so. Otherwise the old file, now under the
        // temporary name, goes.
        if (!NameHoldsOurs(FPlace.Name)) {
            (void)::renameat2(folder, FTemp.constData(), folder, FPlace.Name.constData(),
                              RENAME_EXCHANGE);
            CheckStillOurs(FTemp);
        }
        (void)::unlinkat(folder, FTemp.constData(), 0);
        FinishReplace(true);
        return;
    }
    // Where the file system cannot exchange, or the exchange is refused, a plain rename.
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
    FinishReplace(false);
}

bool TFileWriter::NameHoldsOurs(const QByteArray &name) const
{
    struct stat ours = {}, named = {};
    return ::fstat(FFd.Get(), &ours) == 0 &&
           ::fstatat(FPlace.Folder.Get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameInode(ours, named);
}

// The name in the file's folder still holds the file we wrote (by device and inode); otherwise
// the save fails and says so, rather than leave another program's bytes as the file.
void TFileWriter::CheckStillOurs(const QByteArray &name)
{
    if (NameHoldsOurs(name))
        return;
    const QString where = QFile::decodeName(FPlace.FolderText + "/" + name);
    FTemp.clear(); // not ours to remove
    throw EFileError(
        FileErrorText(FileErrorFormat::Write, FPath,
                      QStringLiteral("Another program put a file of its own at \"%1\" while "
                                     "the file was being saved; the file was left as it was.")
                          .arg(where)));
}

// checked: the name was seen to hold the new file already.
void TFileWriter::FinishReplace(bool checked)
{
    FTemp.clear();
    if (!checked)
        CheckStillOurs(FPlace.Name);
    if (::fstat(FFd.Get(), &FFinal) != 0)
        Fail(FileErrorFormat::Write, errno);
    CloseChecked();
    FlushFolder(FPlace.Folder.Get());
}

bool TFileWriter::TakeOverMetadata()
{
    const int fd = FFd.Get();
    const struct stat &old = FPlace.Stat;
    struct stat temp = {};
    if (::fstat(fd, &temp) != 0)
        return false;
    if ((temp.st_uid != old.st_uid || temp.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // Attributes before the mode: setting an ACL sets the group bits from its mask, and the
    // file's own mode then agrees with it again.
    if (!CopyExtendedAttributes(
            HasProc() ? ProcPath(FPlace.File.Get()) : FPlace.FolderText + "/" + FPlace.Name, fd))
        return false;
    if (!TakeOverFlags())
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

// The file's flags that its owner may set and that a write in place (cat >) keeps: no dump, no
// access times, synchronous writes, compression. A file whose flags cannot be read keeps none
// to lose; flags the new file cannot take send the save in place.
bool TFileWriter::TakeOverFlags()
{
    constexpr int kept = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_NOCOMP_FL;
    const TFd old(OpenFoundForReading());
    int flags = 0;
    if (old.Get() < 0 || ::ioctl(old.Get(), FS_IOC_GETFLAGS, &flags) != 0 || (flags & kept) == 0)
        return true;
    int own = 0;
    if (::ioctl(FFd.Get(), FS_IOC_GETFLAGS, &own) != 0)
        return false;
    const int wanted = own | (flags & kept);
    return wanted == own || ::ioctl(FFd.Get(), FS_IOC_SETFLAGS, &wanted) == 0;
}

// The replace could not be finished: the file is written in place from the temporary file,
// whose name goes first, so that a crash during the rewrite leaves no copy behind; its bytes
// stay readable through the descriptor.
void TFileWriter::FallBackInPlace()
{
    if (!FTemp.isEmpty()) {
        if (::unlinkat(FPlace.Folder.Get(), FTemp.constData(), 0) != 0) {
            const int error = errno;
            throw EFileError(
                FileErrorText(FileErrorFormat::Write, FPath, error) +
                QStringLiteral(". The new bytes are in \"%1\", which could not be removed.")
                    .arg(QFile::decodeName(FPlace.FolderText + "/" + FTemp)));
        }
        FTemp.clear();
    }
    FUnnamed = false;
    const TFd source(FFd.Release());
    FFacts.ReplaceRefused = true;
    Redecide();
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
    if (FFinal.st_size != FWritten && FDecision.Route != TRoute::KernelFile) {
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
// said, never left without a word: the save itself is done, so it is a warning.
void TFileWriter::RemoveCopy()
{
    if (FCopy.isEmpty())
        return;
    if (::unlinkat(CopyFolder(), FCopy.constData(), 0) != 0 && errno != ENOENT) {
        const int error = errno;
        const QString copy = CopyText();
        FCopy.clear();
        FWarning = QStringLiteral("The file \"%1\" was saved, but the copy of its old bytes "
                                  "\"%2\" could not be removed. %3")
                       .arg(FPath, copy, QString::fromLocal8Bit(std::strerror(error)));
    }
    FCopy.clear();
    FCopyHeld.Reset(-1);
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
    FCopyHeld.Reset(-1);
}

void TFileWriter::Fail(const char *format, int error)
{
    QString text = FileErrorText(format, FPath, error);
    if (FTouched && !FCopy.isEmpty())
        text += QStringLiteral(
                    ". The file on disk may be incomplete; its old bytes are kept in \"%1\".")
                    .arg(CopyText());
    else if (FTouched)
        text += QStringLiteral(". The file on disk may be incomplete.");
    throw EFileError(text);
}

QStringList TFileWriter::AccountForLeftCopies(const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    const QByteArray prefix = "." + name + ".quarn-";
    QStringList kept;
    for (const QByteArray &folderText :
         {DirectoryOf(target), QFile::encodeName(QDir::tempPath())}) {
        const TFd folder(OpenRetrying(folderText.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0)
            continue;
        const QStringList entries = QDir(QFile::decodeName(folderText))
                                        .entryList({QFile::decodeName(prefix) + "??????"},
                                                   QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &entry : entries) {
            const QByteArray copyName = QFile::encodeName(entry);
            const TFd copy(
                OpenAtRetrying(folder.Get(), copyName.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            struct stat st = {};
            // Only a file this program made: ours, for us alone, of one name.
            if (copy.Get() < 0 || ::fstat(copy.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
                st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || st.st_nlink != 1)
                continue;
            // A save still running holds its copy locked.
            if (::flock(copy.Get(), LOCK_SH | LOCK_NB) != 0)
                continue;
            const TFd file(
                OpenRetrying(target.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (file.Get() >= 0 && SameBytes(file.Get(), copy.Get()) &&
                ::unlinkat(folder.Get(), copyName.constData(), 0) == 0)
                continue;
            kept << QFile::decodeName(folderText == "/" ? "/" + copyName
                                                        : folderText + "/" + copyName);
        }
    }
    return kept;
}
