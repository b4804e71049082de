// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/TCloseOnTerminate.h"
#include "app/TCommandLine.h"
#include "app/TDisplayCheck.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Prints text on stream; false when it could not be written (a closed pipe, a full disk).
bool Print(std::FILE *stream, const std::string &text)
{
    return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TCommandLine line = ParseCommandLine(argc, argv);
    switch (line.Action) {
    case TCommandLine::TAction::Help:
        return Print(stdout, UsageText()) ? 0 : 1;
    case TCommandLine::TAction::Version:
        return Print(stdout, VersionText()) ? 0 : 1;
    case TCommandLine::TAction::Error:
        Print(stderr, "quarn: " + line.Error + "\nTry 'quarn --help' for more information.\n");
        return 2;
    case TCommandLine::TAction::Run:
        break;
    }

    // No display to show the window on: one line and status 1, not Qt's abort.
    const TDisplayCheck display =
        CheckDisplay(line.QtArguments, [](const char *name) { return std::getenv(name); });
    if (display.NoneNamed) {
        Print(stderr, display.Line);
        return 1;
    }

    // A file-size limit (ulimit -f) would otherwise end the program in the middle of a save,
    // with every other document's changes: ignored, the write fails with EFBIG, which the save
    // reports like a full disk, the file untouched.
    std::signal(SIGXFSZ, SIG_IGN);

    // Qt sees its own options only; it keeps the count and the list for the whole run.
    int qtArgc = static_cast<int>(line.QtArguments.size()) - 1;
    auto guard = std::make_unique<TDisplayGuard>(display);
    QApplication app(qtArgc, line.QtArguments.data());
    guard.reset();
    ConfigureApplication();

    TQtServices services(line.Files);
    TfMain fMain(services.Services());
    services.SetOwner(&fMain);
    TCloseOnTerminate closeOnTerminate(&fMain, [&fMain] { return fMain.Closing(); });
    fMain.PlaceOnScreen();
    fMain.show();
    return app.exec();
}
