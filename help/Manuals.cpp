// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/Manuals.h"

#include "help/Desktop.h"

#include <QDir>
#include <QFileInfo>

// Resolves a manual's name against the program's folder in one place, so that the presence check
// and the opening look at the same path.
QString ManualPath(const QString &executableDir, const char *fileName)
{
    return QDir(executableDir).filePath(QString::fromUtf8(fileName));
}

bool ManualPresent(const QString &executableDir, const char *fileName)
{
    return QFileInfo(ManualPath(executableDir, fileName)).isFile();
}

void OpenManual(IDesktop &desktop, const QString &executableDir, const char *fileName)
{
    desktop.OpenFile(ManualPath(executableDir, fileName));
}
