// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Treats an empty value like an absent one, so DISPLAY="" names no display.
bool IsSet(const char *value)
{
    return value && *value;
}

// The value after option (Qt takes only "-platform NAME", not "-platform=NAME"); null when
// the option is not given. The last one counts, as in Qt.
const char *OptionValue(const std::vector<char *> &args, const char *option)
{
    const char *value = nullptr;
    // Starts at 1 to pass over the program's name and stops at the closing null. Taking the value
    // with ++k keeps it from being read as an option itself; an option with nothing after it is
    // ignored.
    for (std::size_t k = 1; k + 1 < args.size() && args[k]; ++k)
        if (std::strcmp(args[k], option) == 0 && args[k + 1])
            value = args[++k];
    return value;
}

std::vector<std::string> Split(const std::string &text, char by)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last part has no separator after it, so find gives npos and min brings it back to
        // the text's end. "wayland;xcb" (11 characters) yields 0 to 7, then 8 to 11; start becomes
        // 12 and the loop ends. Empty parts are dropped.
        const std::size_t end = std::min(text.find(by, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

TDisplayCheck CheckDisplay(const std::vector<char *> &qtArguments,
                           const std::function<const char *(const char *)> &getEnv)
{
    std::string platforms;
    if (const char *option = OptionValue(qtArguments, "-platform"))
        platforms = option;
    else if (IsSet(getEnv("QT_QPA_PLATFORM")))
        platforms = getEnv("QT_QPA_PLATFORM");
    else if (const char *session = getEnv("XDG_SESSION_TYPE");
             session && std::strcmp(session, "wayland") == 0)
        platforms = "wayland;xcb";
    else
        platforms = "xcb";

    // Stays at its defaults until every platform has been judged, so an early return leaves
    // TDisplayGuard inactive.
    TDisplayCheck check;
    std::string tried;
    bool named = false;
    for (const std::string &entry : Split(platforms, ';')) {
        // A name may carry the plugin's own arguments after a colon (xcb:...).
        std::string name = QString::fromStdString(entry.substr(0, entry.find(':')))
                               .trimmed()
                               .toLower()
                               .toStdString();
        std::string what;
        if (name == "xcb") {
            const char *display = OptionValue(qtArguments, "-display");
            if (!display)
                display = getEnv("DISPLAY");
            if (IsSet(display)) {
                // A name is enough here: no connection is tried, and one named display among
                // several platforms clears NoneNamed.
                named = true;
                what = std::string("display \"") + display + "\"";
            } else {
                what = "display (DISPLAY is not set)";
            }
        } else if (name.rfind("wayland", 0) == 0) {
            // Without WAYLAND_DISPLAY, Wayland's library connects to wayland-0 in the
            // runtime folder.
            const char *display = getEnv("WAYLAND_DISPLAY");
            const char *runtime = getEnv("XDG_RUNTIME_DIR");
            if (IsSet(display) || IsSet(getEnv("WAYLAND_SOCKET"))) {
                named = true;
                // With only WAYLAND_SOCKET set there is no name to show, and the quotes stay
                // empty.
                what = std::string("Wayland display \"") + (IsSet(display) ? display : "") + "\"";
            } else if (IsSet(runtime) &&
                       access((std::string(runtime) + "/wayland-0").c_str(), F_OK) == 0) {
                named = true;
                what = "Wayland display \"wayland-0\"";
            } else {
                what = "Wayland display (WAYLAND_DISPLAY is not set)";
            }
        } else {
            // One platform of another kind discards what was found so far: "xcb;offscreen" reports
            // no need of a display.
            return check;
        }
        // Platforms that lead to the same wording, such as wayland and wayland-egl, are mentioned
        // once.
        if (tried.find(what) == std::string::npos)
            tried += (tried.empty() ? "" : " or ") + what;
    }
    if (tried.empty())
        return check;
    check.NeedsDisplay = true;
    check.NoneNamed = !named;
    check.Line = "quarn: cannot open " + tried + "\n";
    return check;
}

namespace {

// Owns copies of the context's strings, since Qt's pointers need not outlive the handler call.
struct THeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};

// Qt's message handler is a plain function with no object passed to it, so the guard shares its
// state with it here. That allows for one active guard at a time.
QtMessageHandler PreviousHandler = nullptr;
std::vector<THeldMessage> Held;
std::string FailureLine;

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Qt gives up on every platform it tried: the one line instead of its account, and
        // no abort.
        std::fputs(FailureLine.c_str(), stderr);
        // _Exit need not flush streams and runs no destructors, so the held messages are never
        // passed on.
        std::fflush(stderr);
        std::_Exit(1);
    }
    // A std::string can't be made from null; the destructor turns empty back into null.
    const auto str = [](const char *s) { return std::string(s ? s : ""); };
    Held.push_back({type, str(context.file), str(context.function), str(context.category),
                    context.line, text});
}

} // namespace

TDisplayGuard::TDisplayGuard(const TDisplayCheck &check) : FActive(check.NeedsDisplay)
{
    if (!FActive)
        return;
    // Set before the handler goes in, which may need it from the first message on.
    FailureLine = check.Line;
    PreviousHandler = qInstallMessageHandler(HoldMessage);
}

TDisplayGuard::~TDisplayGuard()
{
    if (!FActive)
        return;
    // Restored before the replay: a message sent during the loop would otherwise be added to Held
    // while it is being walked.
    qInstallMessageHandler(PreviousHandler);
    for (const THeldMessage &m : Held) {
        const QMessageLogContext context(m.File.empty() ? nullptr : m.File.c_str(), m.Line,
                                         m.Function.empty() ? nullptr : m.Function.c_str(),
                                         m.Category.empty() ? nullptr : m.Category.c_str());
        if (PreviousHandler)
            PreviousHandler(m.Type, context, m.Text);
        else
            qt_message_output(m.Type, context, m.Text);
    }
    Held.clear();
}
