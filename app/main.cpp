// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CloseOnTerminate.h"
#include "app/MainForm.h"
#include "app/QtPrompts.h"
#include "help/QtDesktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfigureApplication();

    TQtPrompts prompts;
    TQtDesktop desktop;
    TServices services;
    services.Prompts = &prompts;
    services.Desktop = &desktop;
    services.ExecutableDir = QCoreApplication::applicationDirPath();
    services.Arguments = QCoreApplication::arguments().mid(1);

    TfMain fMain(services);
    prompts.SetOwner(&fMain);
    TCloseOnTerminate closeOnTerminate(&fMain);
    fMain.show();
    return app.exec();
}
