// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/TFileReader.h"

#include "editor/files/FileError.h"

#include <QFile>

TFileReader::TFileReader(const QString &path) : FPath(path)
{
    const QByteArray native = QFile::encodeName(path);
    // A name that cannot be looked at gets its reason from the open below.
    if (::stat(native.constData(), &FStat) == 0)
        CheckLoadable(FStat);
    // O_NONBLOCK: a FIFO put in place after the look must not hold the open until a writer
    // comes. Reads of a regular file do not heed it.
    FFd.Reset(OpenRetrying(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (FFd.Get() < 0)
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, errno));
    if (::fstat(FFd.Get(), &FStat) != 0)
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, errno));
    CheckLoadable(FStat);
}

void TFileReader::CheckLoadable(const struct stat &st) const
{
    if (S_ISDIR(st.st_mode))
        throw EFileError(FileErrorText(FileErrorFormat::Open, FPath, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw EFileError(FileErrorText(FileErrorFormat::Open, FPath, NotRegularFileReason()));
    if (st.st_size > MaxFileSize)
        throw EFileError(TooLargeText(FPath));
}

std::size_t TFileReader::Read(char *buffer, std::size_t size)
{
    const ssize_t n = ReadRetrying(FFd.Get(), buffer, size);
    if (n < 0)
        throw EFileError(FileErrorText(FileErrorFormat::Read, FPath, errno));
    FTotal += n;
    if (FTotal > MaxFileSize)
        throw EFileError(TooLargeText(FPath));
    return static_cast<std::size_t>(n);
}

QString TFileReader::TooLargeText(const QString &path)
{
    return FileErrorText(FileErrorFormat::Open, path,
                         QStringLiteral("The file is too large: this editor takes files below "
                                        "2 GiB (at most %1 bytes).")
                             .arg(MaxFileSize));
}
