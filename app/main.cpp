// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CloseOnTerminate.h"
#include "app/MainForm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfigureApplication();

    TQtServices services(QCoreApplication::arguments().mid(1));
    TfMain fMain(services.Services());
    services.SetOwner(&fMain);
    TCloseOnTerminate closeOnTerminate(&fMain, [&fMain] { return fMain.Closing(); });
    fMain.show();
    return app.exec();
}
