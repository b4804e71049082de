// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TCloseOnTerminate.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ClosingSignals[] = {SIGTERM, SIGHUP, SIGINT};
// How often a waiting close looks whether the dialog in the way has gone.
constexpr int WaitIntervalMs = 100;

// [0] is written by the handler, [1] read by the event loop. Both close on exec: a manual's
// viewer started from the program must not hold them.
int signalSockets[2] = {-1, -1};

void OnClosingSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a request: one close is enough.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TCloseOnTerminate::TCloseOnTerminate(QWidget *window, std::function<bool()> closing)
    : FWindow(window), FClosing(std::move(closing))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return; // without the pair, the signals keep ending the program at once
    FNotifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TCloseOnTerminate::Arrived);
    FWait = new QTimer(this);
    FWait->setInterval(WaitIntervalMs);
    connect(FWait, &QTimer::timeout, this, &TCloseOnTerminate::CloseWhenFree);
    struct sigaction action = {};
    action.sa_handler = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : ClosingSignals)
        ::sigaction(signal, &action, nullptr);
}

TCloseOnTerminate::~TCloseOnTerminate()
{
    if (!FNotifier)
        return;
    for (const int signal : ClosingSignals)
        std::signal(signal, SIG_DFL);
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TCloseOnTerminate::Arrived()
{
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    // The close questions are up, or a close already waits: nothing more to do.
    if (FClosing() || FWait->isActive())
        return;
    CloseWhenFree();
}

void TCloseOnTerminate::CloseWhenFree()
{
    if (FClosing()) {
        FWait->stop();
        return;
    }
    // A dialog, box or menu is open: the command that opened it is still running below it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        FWait->start();
        return;
    }
    FWait->stop();
    FWindow->close();
}
