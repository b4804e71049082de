// SPDX-License-Identifier: GPL-3.0-or-later
// A file system for the tests that passes a folder through, with the times a file server whose
// clock lags behind ours would give: whole seconds, OFFSET seconds in the past.
//   lagging_fs SOURCE OFFSET MOUNTPOINT [fuse options]     (unmount with fusermount3 -u)
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// Both are set in main before fuse_main starts and only read afterwards, so handlers running on
// several threads need no lock.
static const char *source;
static long offset;

// FUSE paths begin with a slash, so "/srv/a" and "/x.txt" join to "/srv/a/x.txt". snprintf returns
// the length it wanted, so PATH_MAX or more means the path was cut.
static int Real(const char *path, char *out)
{
    return snprintf(out, PATH_MAX, "%s%s", source, path) < PATH_MAX ? 0 : -ENAMETOOLONG;
}

// Declares the buffer in the caller's scope and may return from the caller, so it has to stand
// inside a braced block and only in functions that return an int error.
#define REAL(path, real)                                                                           \
    char real[PATH_MAX];                                                                           \
    if (Real(path, real) != 0)                                                                     \
        return -ENAMETOOLONG;

// FUSE wants a negative errno where system calls give -1. Nothing may run between the call and
// this, or errno could be overwritten.
static int Result(int r)
{
    return r < 0 ? -errno : r;
}

// The server's time: ours less the lag, in whole seconds.
static void Lag(struct timespec *t)
{
    // With an offset of 3600, 10:00:05.7 becomes 09:00:05.0.
    t->tv_sec -= offset;
    t->tv_nsec = 0;
}

static void *Init(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    (void)conn;
    // Passes on the inode numbers GetAttr finds, so hard links to one file share a number here as
    // they do in the source folder.
    cfg->use_ino = 1;
    // With the three timeouts at zero the kernel asks again instead of using cached answers, so a
    // change made directly in the source folder is seen at once.
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

// An open handle is asked by descriptor, which still works after the file was renamed or removed.
// Otherwise lstat describes a symbolic link itself, not its target.
static int GetAttr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    int r;
    if (fi)
        r = fstat((int)fi->fh, st);
    else {
        REAL(path, real);
        r = lstat(real, st);
    }
    if (r < 0)
        return -errno;
    Lag(&st->st_atim);
    Lag(&st->st_mtim);
    Lag(&st->st_ctim);
    return 0;
}

static int Access(const char *path, int mask)
{
    REAL(path, real);
    return Result(access(real, mask));
}

static int ReadLink(const char *path, char *buffer, size_t size)
{
    REAL(path, real);
    // readlink writes no terminator, so one byte is held back for it; a longer target is cut to
    // fit.
    const ssize_t n = readlink(real, buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

static int ReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t at,
                   struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)at, (void)fi, (void)flags;
    REAL(path, real);
    DIR *dir = opendir(real);
    if (!dir)
        return -errno;
    struct dirent *e;
    // The zero offset given to fill means the whole folder is delivered in one call, which is why
    // the offset parameter can be ignored.
    while ((e = readdir(dir)))
        if (fill(buffer, e->d_name, NULL, 0, 0))
            break;
    closedir(dir);
    return 0;
}

static int MkDir(const char *path, mode_t mode)
{
    REAL(path, real);
    return Result(mkdir(real, mode));
}

static int Unlink(const char *path)
{
    REAL(path, real);
    return Result(unlink(real));
}

static int RmDir(const char *path)
{
    REAL(path, real);
    return Result(rmdir(real));
}

static int SymLink(const char *to, const char *path)
{
    // Only the link's own path is mapped; the target is stored as given.
    REAL(path, real);
    return Result(symlink(to, real));
}

static int Rename(const char *from, const char *to, unsigned int flags)
{
    REAL(from, a);
    REAL(to, b);
    // The flags go through unchanged, so a rename that must not replace, or that exchanges two
    // names, keeps its meaning.
    return Result(renameat2(AT_FDCWD, a, AT_FDCWD, b, flags));
}

static int Link(const char *from, const char *to)
{
    REAL(from, a);
    REAL(to, b);
    return Result(link(a, b));
}

static int ChMod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (fi)
        return Result(fchmod((int)fi->fh, mode));
    REAL(path, real);
    return Result(chmod(real, mode));
}

static int ChOwn(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi)
{
    if (fi)
        return Result(fchown((int)fi->fh, uid, gid));
    REAL(path, real);
    return Result(lchown(real, uid, gid));
}

static int Truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (fi)
        return Result(ftruncate((int)fi->fh, size));
    REAL(path, real);
    return Result(truncate(real, size));
}

// Times given are the server's: stored as ours.
static int UTimens(const char *path, const struct timespec given[2], struct fuse_file_info *fi)
{
    // With an offset of 3600, a given time of 1000 is stored as 4600, and GetAttr reports 1000
    // again.
    struct timespec t[2];
    for (int k = 0; k < 2; ++k) {
        t[k] = given[k];
        // These two marks sit in the nanoseconds and make the seconds meaningless, so they pass
        // through. "Now" is stored as our time and then reads back lagging, like any other change.
        if (t[k].tv_nsec != UTIME_NOW && t[k].tv_nsec != UTIME_OMIT)
            t[k].tv_sec += offset;
    }
    if (fi)
        return Result(futimens((int)fi->fh, t));
    REAL(path, real);
    return Result(utimensat(AT_FDCWD, real, t, AT_SYMLINK_NOFOLLOW));
}

static int Create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    REAL(path, real);
    const int fd = open(real, fi->flags, mode);
    if (fd < 0)
        return -errno;
    // The descriptor lives in the handle until Release closes it; Read, Write and FSync work on it
    // without the path.
    fi->fh = (uint64_t)fd;
    return 0;
}

static int Open(const char *path, struct fuse_file_info *fi)
{
    REAL(path, real);
    const int fd = open(real, fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int Read(const char *path, char *buffer, size_t size, off_t at, struct fuse_file_info *fi)
{
    (void)path;
    // pread takes its own offset, so reads running at once on one handle do not move each other's
    // position.
    const ssize_t n = pread((int)fi->fh, buffer, size, at);
    return n < 0 ? -errno : (int)n;
}

static int Write(const char *path, const char *data, size_t size, off_t at,
                 struct fuse_file_info *fi)
{
    (void)path;
    const ssize_t n = pwrite((int)fi->fh, data, size, at);
    return n < 0 ? -errno : (int)n;
}

static int StatFs(const char *path, struct statvfs *st)
{
    REAL(path, real);
    return Result(statvfs(real, st));
}

static int Release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int FSync(const char *path, int data, struct fuse_file_info *fi)
{
    (void)path;
    return Result(data ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int SetXattr(const char *path, const char *name, const char *value, size_t size, int flags)
{
    REAL(path, real);
    return Result(lsetxattr(real, name, value, size, flags));
}

static int GetXattr(const char *path, const char *name, char *value, size_t size)
{
    REAL(path, real);
    // A size of 0 asks for the length needed, and that answer passes through as the count.
    const ssize_t n = lgetxattr(real, name, value, size);
    return n < 0 ? -errno : (int)n;
}

static int ListXattr(const char *path, char *list, size_t size)
{
    REAL(path, real);
    const ssize_t n = llistxattr(real, list, size);
    return n < 0 ? -errno : (int)n;
}

static int RemoveXattr(const char *path, const char *name)
{
    REAL(path, real);
    return Result(lremovexattr(real, name));
}

static const struct fuse_operations Operations = {
    .getattr = GetAttr,
    .readlink = ReadLink,
    .mkdir = MkDir,
    .unlink = Unlink,
    .rmdir = RmDir,
    .symlink = SymLink,
    .rename = Rename,
    .link = Link,
    .chmod = ChMod,
    .chown = ChOwn,
    .truncate = Truncate,
    .open = Open,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .release = Release,
    .fsync = FSync,
    .setxattr = SetXattr,
    .getxattr = GetXattr,
    .listxattr = ListXattr,
    .removexattr = RemoveXattr,
    .readdir = ReadDir,
    .init = Init,
    .access = Access,
    .create = Create,
    .utimens = UTimens,
};

int main(int argc, char *argv[])
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SOURCE OFFSET MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    // Made absolute before fuse_main, which changes the working directory to the root when it goes
    // to the background; a relative source would then point elsewhere.
    source = realpath(argv[1], NULL);
    if (!source) {
        perror(argv[1]);
        return 2;
    }
    offset = strtol(argv[2], NULL, 10);
    // fuse_main expects a program name first. Putting it over OFFSET makes argv + 2 read as name,
    // mount point, options; an argc of 4 becomes 2.
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &Operations, NULL);
}
