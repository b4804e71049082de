#include "app/MainForm.h"
#include "app/QtPrompts.h"
#include "help/QtDesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(TfMain::ApplicationTitle));
    TfMain::SetApplicationTitle(QLatin1String(TfMain::ApplicationTitle));
    // Lets the desktop (Wayland compositors in particular) match the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quarn.Quarn"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/app/quarn-48.png"));
    icon.addFile(QStringLiteral(":/app/quarn-256.png"));
    QApplication::setWindowIcon(icon);

    TQtPrompts prompts;
    TQtDesktop desktop;
    TServices services;
    services.Prompts = &prompts;
    services.Desktop = &desktop;
    services.ExecutableDir = QCoreApplication::applicationDirPath();
    services.Arguments = QCoreApplication::arguments().mid(1);

    TfMain fMain(services);
    prompts.SetOwner(&fMain);
    fMain.show();
    return app.exec();
}
