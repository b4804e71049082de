// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TCommandLine.h"

#include <QFile>

#include <cstring>

namespace {

// Qt's own options, which QApplication reads and takes out: they keep working as in any Qt
// program. A value follows as the next argument, or after "=" in the same one.
struct TQtOption {
    const char *Name;
    bool TakesValue;
};

// clang-format off
constexpr TQtOption QtOptions[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true},
    {"-plugin", true}, {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true}, {"-reverse", false}, {"-session", true}, {"-display", true},
    {"-geometry", true}, {"-style", true}, {"-stylesheet", true}, {"-widgetcount", false},
    {"-nograb", false}, {"-dograb", false}, {"-sync", false},
};
// clang-format on

const TQtOption *FindQtOption(const char *arg)
{
    for (const TQtOption &o : QtOptions) {
        const std::size_t n = std::strlen(o.Name);
        // The character after the match must end the argument or, for an option with a value, be
        // "=". So "-style" does not claim "-stylesheet": its six characters agree, but an "s"
        // follows, and the search goes on to the longer entry.
        if (std::strncmp(arg, o.Name, n) == 0 &&
            (arg[n] == '\0' || (o.TakesValue && arg[n] == '=')))
            return &o;
    }
    return nullptr;
}

// Starts from an empty result, so Qt options gathered before the bad argument are not carried
// along.
TCommandLine Failure(std::string text)
{
    TCommandLine line;
    line.Action = TCommandLine::TAction::Error;
    line.Error = std::move(text);
    return line;
}

} // namespace

// One index runs through both loops: the first takes the options and leaves k at the first file
// argument, the second takes the rest as names. For "quarn -style fusion -- -a.php" k stops at 4,
// QtArguments holds quarn, -style and fusion, and Files holds "-a.php".
TCommandLine ParseCommandLine(int argc, char **argv)
{
    TCommandLine line;
    line.QtArguments.push_back(argc > 0 ? argv[0] : const_cast<char *>("quarn"));
    int k = 1;
    for (; k < argc; ++k) {
        const char *arg = argv[k];
        // "-" alone is a name, as the shell's tools take it.
        if (arg[0] != '-' || arg[1] == '\0')
            break;
        if (std::strcmp(arg, "--") == 0) {
            ++k;
            break;
        }
        // Decided as soon as it is met: "--help --bad" asks for the help, while "--bad --help" is
        // an error.
        if (std::strcmp(arg, "--help") == 0) {
            line.Action = TCommandLine::TAction::Help;
            return line;
        }
        if (std::strcmp(arg, "--version") == 0) {
            line.Action = TCommandLine::TAction::Version;
            return line;
        }
        const TQtOption *qt = FindQtOption(arg);
        if (!qt)
            return Failure(std::string("unknown option '") + arg + "'");
        line.QtArguments.push_back(argv[k]);
        // Without "=" the next argument is taken unchecked: in "-style --version" the second word
        // is the style's value, not a request.
        if (qt->TakesValue && !std::strchr(arg, '=')) {
            if (k + 1 >= argc)
                return Failure(std::string("option '") + arg + "' needs a value");
            line.QtArguments.push_back(argv[++k]);
        }
    }
    for (; k < argc; ++k)
        line.Files << QFile::decodeName(argv[k]);
    line.QtArguments.push_back(nullptr);
    return line;
}

std::string UsageText()
{
    return "Usage: quarn [OPTION]... [--] [FILE]\n"
           "Edit PHP, HTML, XML and CSS files; FILE is opened at start.\n"
           "\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "  --          end of options: the next argument is the file, even when it\n"
           "              begins with '-'\n"
           "\n"
           "Qt's own options (-style, -platform, -reverse...) are accepted before FILE.\n"
           "See quarn(1) for the editor's keys and commands.\n";
}

std::string VersionText()
{
    // QUARN_VERSION must be a string literal, since the pieces are joined at compile time.
    return "quarn " QUARN_VERSION "\n";
}
