// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class IPrompts;
class IDesktop;

// What the main window is given from outside: the real ones in main(), fakes in tests.
struct TServices {
    IPrompts *Prompts = nullptr;
    IDesktop *Desktop = nullptr;
    QString ExecutableDir; // where the manuals are looked for
    QStringList Arguments; // the command line without the program's own name
};
