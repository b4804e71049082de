// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <string>
#include <vector>

// What the command line asks for, read before Qt starts: --help and --version must answer on a
// terminal that has no display to connect to.
struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    // For Run: the program's own name and Qt's own options (-style, -platform...), in order, for
    // QApplication; ends with a null pointer. Points into the argv it was read from.
    std::vector<char *> QtArguments;
    // For Run: the file arguments, the first of which is opened. Never shown to Qt, so that a
    // file named like one of its options is not taken for one.
    QStringList Files;
    // For Error: what was wrong, one line.
    std::string Error;
};

// Options come before the file: the first argument that is no option ends them, as "--" does.
TCommandLine ParseCommandLine(int argc, char **argv);

// The texts printed for --help and --version, each ending with a line break.
std::string UsageText();
std::string VersionText();
