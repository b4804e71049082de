// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/MainForm.h"
#include "app/Pictures.h"
#include "app/TStartupStyle.h"

#include <QApplication>
#include <QIcon>

void ConfigureApplication()
{
    QApplication::setApplicationName(QLatin1String(TfMain::ApplicationTitle));
    TfMain::SetApplicationTitle(QLatin1String(TfMain::ApplicationTitle));
    // Lets the desktop (Wayland compositors in particular) match the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quarn.quarn"));
    // Drawn from pixels built in: nothing is read, decoded or loaded for it before the
    // platform asks for a size.
    QApplication::setWindowIcon(WindowIcon());
    InstallStartupStyle();
}

TQtServices::TQtServices(const QStringList &arguments)
{
    FServices.Prompts = &FPrompts;
    FServices.Desktop = &FDesktop;
    FServices.ExecutableDir = QCoreApplication::applicationDirPath();
    FServices.Arguments = arguments;
}
