// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FileNamePart.h"

QString FileNamePart(const QString &path)
{
    // With no slash lastIndexOf gives -1, so the whole path is kept; after a final slash nothing
    // is left.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
