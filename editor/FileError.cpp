/*
 * Fills a message format with a path and the system's error text.
 */
#include "editor/FileError.h"

#include <cstring>

QString FileErrorText(const char *format, const QString &path, int error)
{
    // Both are put in at one pass, so a "%2" inside the path stays as it is.
    return QString::fromUtf8(format).arg(path, QString::fromLocal8Bit(std::strerror(error)));
}
