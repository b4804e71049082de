// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "app/TQtPrompts.h"
#include "help/TQtDesktop.h"

class QWidget;

// The application-wide settings of a start: name, title, desktop entry and window icon.
void ConfigureApplication();

// The real services of a start, wired as the program runs them: Qt's dialogs and message boxes,
// the desktop's opener, the executable's folder and the given command line.
class TQtServices {
public:
    explicit TQtServices(const QStringList &arguments);
    TQtServices(const TQtServices &) = delete;
    TQtServices &operator=(const TQtServices &) = delete;

    TServices &Services() { return FServices; }
    // The window the dialogs and boxes belong to, once it exists.
    void SetOwner(QWidget *window) { FPrompts.SetOwner(window); }

private:
    TQtPrompts FPrompts;
    TQtDesktop FDesktop;
    TServices FServices;
};
