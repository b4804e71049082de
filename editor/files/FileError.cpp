// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/files/FileError.h"

#include <cstring>

QString FileErrorText(const char *format, const QString &path, int error)
{
    return FileErrorText(format, path, QString::fromLocal8Bit(std::strerror(error)));
}

QString FileErrorText(const char *format, const QString &path, const QString &reason)
{
    // Both arguments go in with one call, so a "%2" inside the path stays as it is and is not
    // replaced by the reason.
    return QString::fromUtf8(format).arg(path, reason);
}

QString NotRegularFileReason()
{
    return QStringLiteral("Not a regular file");
}
