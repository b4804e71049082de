// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class IDesktop;

// The compiled manuals the user may put beside the program.
constexpr const char *PHPManualFile = "php.chm";
constexpr const char *MySQLManualFile = "mysql.chm";

QString ManualPath(const QString &executableDir, const char *fileName);
// True when the manual is a file (a directory of that name does not count).
bool ManualPresent(const QString &executableDir, const char *fileName);
// Hands the manual to the desktop's viewer. Whether a viewer opened it is not looked at: a
// manual removed after start fails silently there.
void OpenManual(IDesktop &desktop, const QString &executableDir, const char *fileName);
