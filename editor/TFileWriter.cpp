#include "editor/TFileWriter.h"

#include "editor/FileError.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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

QByteArray BaseNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TFileWriter::TFileWriter(const QString &path) : FPath(path), FTarget(QFile::encodeName(path))
{
    struct stat linkStat {};
    if (::lstat(FTarget.constData(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(FTarget.constData(), resolved))
            FTarget = resolved;
        else
            FInPlace = true; // a dangling link: creating through it makes the file it names
    }

    if (::stat(FTarget.constData(), &FStat) == 0) {
        FExists = true;
        if (S_ISDIR(FStat.st_mode))
            Fail(FileErrorFormat::Create, EISDIR);
        // The replace must not sidestep a file's write protection.
        if (::access(FTarget.constData(), W_OK) != 0)
            Fail(FileErrorFormat::Create, errno);
        if (!S_ISREG(FStat.st_mode) || FStat.st_nlink > 1)
            FInPlace = true;
    }

    if (!FInPlace) {
        FTemp = DirectoryOf(FTarget) + "/." + BaseNameOf(FTarget) + ".quarn-XXXXXX";
        FFd = ::mkostemp(FTemp.data(), O_CLOEXEC);
        if (FFd >= 0)
            return;
        const int error = errno;
        FTemp.clear();
        // Only a directory we may not write to falls back to writing in place.
        if (error != EACCES && error != EPERM && error != EROFS)
            Fail(FileErrorFormat::Create, error);
        FInPlace = true;
    }
    OpenInPlace();
}

void TFileWriter::OpenInPlace()
{
    do
        FFd = ::open(FTarget.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (FFd < 0 && errno == EINTR);
    if (FFd < 0)
        Fail(FileErrorFormat::Create, errno);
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
    throw EFileError(FileErrorText(format, FPath, error));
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
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TFileWriter::Commit()
{
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Fail(FileErrorFormat::Write, errno);
    if (!FInPlace) {
        if (FExists) {
            // Owner and group only where we are allowed to give them; the mode always.
            if (::fchown(FFd, FStat.st_uid, FStat.st_gid) != 0)
                (void)::fchown(FFd, static_cast<uid_t>(-1), FStat.st_gid);
            if (::fchmod(FFd, FStat.st_mode & 07777) != 0)
                Fail(FileErrorFormat::Write, errno);
        } else if (::fchmod(FFd, NewFileMode()) != 0) {
            Fail(FileErrorFormat::Write, errno);
        }
    }
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(FileErrorFormat::Write, errno);
    if (!FInPlace) {
        if (::rename(FTemp.constData(), FTarget.constData()) != 0)
            Fail(FileErrorFormat::Write, errno);
        FCommitted = true;
        const int dir = ::open(DirectoryOf(FTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
    }
    FCommitted = true;
}
