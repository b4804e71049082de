// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TQtDesktop.h"

#include <QDesktopServices>
#include <QUrl>

void TQtDesktop::OpenFile(const QString &path)
{
    // The result is not looked at: a missing viewer shows nothing from this program.
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
