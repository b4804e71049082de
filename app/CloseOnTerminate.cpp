// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CloseOnTerminate.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the event loop. Both close on exec: a manual's
// viewer started from the program must not hold them.
int signalSockets[2] = {-1, -1};

void OnTerminate(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a request: one close is enough.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TCloseOnTerminate::TCloseOnTerminate(QWidget *window) : FWindow(window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;   // without the pair, SIGTERM keeps ending the program at once
    FNotifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TCloseOnTerminate::Arrived);
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TCloseOnTerminate::~TCloseOnTerminate()
{
    if (!FNotifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TCloseOnTerminate::Arrived()
{
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    // While a question is open the user is already being asked (maybe by an earlier close):
    // a second close from inside it would run the closing of the tabs twice over.
    if (QApplication::activeModalWidget())
        return;
    FWindow->close();
}
