// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/FilePaths.h"

#include "editor/files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr QChar Replacement(0xFFFD);

// Bytes that are not printable ASCII as \xNN, so that the user can see what is there.
QString Escaped(const QByteArray &name)
{
    QString text;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") +
                    QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return text;
}

// An entry of folder whose bytes differ from what the name's text gives but which reads as the
// same text: the name the user meant, which the text cannot reach. None where an entry has the
// very bytes of the text: a valid name is taken as it stands, whatever stands beside it.
QByteArray OtherSpelling(const QString &folder, const QString &name)
{
    const QByteArray wanted = QFile::encodeName(name);
    DIR *dir =
        ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
    if (!dir)
        return {};
    QByteArray found;
    bool exact = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == wanted)
            exact = true;
        else if (found.isEmpty() && QFile::decodeName(raw) == name)
            found = raw;
    }
    ::closedir(dir);
    return exact ? QByteArray() : found;
}

} // namespace

QString AbsoluteFilePath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const bool relative = !QDir::isAbsolutePath(path);
    const QString cwd = relative ? QDir::currentPath() : QString();
    const QString absolute = relative ? cwd + QLatin1Char('/') + path : path;
    // The system takes no longer path in one piece. Relative to the working directory, which
    // the program never changes, the name still reaches the file.
    if (relative && (cwd.isEmpty() || QFile::encodeName(absolute).size() >= PATH_MAX))
        return path;
    const QString name = absolute.mid(absolute.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QDir::cleanPath(absolute);
    const QString folder = QDir(absolute.left(absolute.size() - name.size())).canonicalPath();
    if (folder.isEmpty())
        return QDir::cleanPath(absolute); // no such folder: the error names the path as written
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

bool IsOtherExistingFile(const QString &path, const QString &own)
{
    struct stat target = {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0) {
        if (errno == ENOENT)
            return false;
        // Something may be there: never taken for nothing, which would replace it unasked.
        throw EFileError(FileErrorText(FileErrorFormat::Create, path, errno));
    }
    if (!S_ISREG(target.st_mode))
        return false;
    if (own.isEmpty())
        return true;
    if (path == own)
        return false;
    struct stat current = {};
    return ::stat(QFile::encodeName(own).constData(), &current) != 0 ||
           current.st_dev != target.st_dev || current.st_ino != target.st_ino;
}

void CheckFaithfulPath(const QString &path, const char *format)
{
    if (!path.contains(Replacement))
        return;
    const QStringList parts = path.split(QLatin1Char('/'));
    QString folder;
    for (int k = 0; k < parts.size(); ++k) {
        const QString &part = parts.at(k);
        if (k > 0 && part.contains(Replacement)) {
            const QByteArray other = OtherSpelling(folder, part);
            if (!other.isEmpty())
                throw EFileError(FileErrorText(
                    format, path,
                    QStringLiteral(
                        "The name on disk is not valid UTF-8 (%1); rename it to use it here.")
                        .arg(Escaped(other))));
        }
        folder = k == 0 ? part : folder + QLatin1Char('/') + part;
    }
}

int LookAtPath(const QString &path, bool &folder)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno;
    folder = S_ISDIR(st.st_mode);
    return 0;
}
