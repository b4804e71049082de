// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

// Where no display can be had (an SSH session without X forwarding, a cron job), Qt prints
// several lines about its plugins and aborts, leaving a core dump where those are on. The
// program says instead, in one line, which display it could not open, and exits with status 1,
// as other X programs do.
//
// The platforms Qt will try are read as Qt reads them: the -platform option, else
// QT_QPA_PLATFORM, else the session's kind (Wayland, then X11, in a Wayland session; X11
// otherwise). Only the X11 and Wayland platforms are judged; with any other among them
// (offscreen, vnc...) Qt decides alone.
struct TDisplayCheck {
    // Every platform Qt will try needs a display.
    bool NeedsDisplay = false;
    // ...and not one of them has a display named: Qt cannot start.
    bool NoneNamed = false;
    // The line to print when Qt cannot start, ending with a line break.
    std::string Line;
};

// Reads the platform options in qtArguments (as TCommandLine passes them to Qt, ending with a
// null pointer) and the environment through getEnv (null where a variable is not set).
TDisplayCheck CheckDisplay(const std::vector<char *> &qtArguments,
                           const std::function<const char *(const char *)> &getEnv);

// While it lives, Qt's messages are held back; should Qt give up on its platform, check's line
// is printed in their place and the program ends with status 1. Otherwise the messages are
// passed on, in order, when it goes. Set up around the making of the application object.
class TDisplayGuard {
public:
    explicit TDisplayGuard(const TDisplayCheck &check);
    ~TDisplayGuard();
    TDisplayGuard(const TDisplayGuard &) = delete;
    TDisplayGuard &operator=(const TDisplayGuard &) = delete;

private:
    bool FActive;
};
