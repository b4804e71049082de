// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/MainForm.h"

#include <QApplication>
#include <QIcon>

void ConfigureApplication()
{
    QApplication::setApplicationName(QLatin1String(TfMain::ApplicationTitle));
    TfMain::SetApplicationTitle(QLatin1String(TfMain::ApplicationTitle));
    // Lets the desktop (Wayland compositors in particular) match the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quarn.quarn"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/app/quarn-48.png"));
    icon.addFile(QStringLiteral(":/app/quarn-256.png"));
    QApplication::setWindowIcon(icon);
}
