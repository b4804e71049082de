// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;
class QWidget;

// SIGTERM, SIGHUP and SIGINT ask the window to close as its close button does: the documents
// are closed from the last tab, a changed one asks first, and the program ends through its event
// loop. A session that ends, a terminal that goes away, Ctrl+C in it, or anything else that can
// only send a signal so gets a normal end instead of one that loses every unsaved tab.
//
// A signal that comes while a dialog or box is open waits until it is closed (and any that
// follows it), then closes the window: it is never dropped, and a close from inside the dialog
// would pull the document from under the command that opened it. One that comes while the
// window is already asking its close questions changes nothing: the user is being asked.
//
// The handler only writes a byte into a socket pair; the window is closed from the event loop.
class TCloseOnTerminate : public QObject {
    Q_OBJECT
public:
    // closing: whether the window is running its close questions already.
    TCloseOnTerminate(QWidget *window, std::function<bool()> closing);
    ~TCloseOnTerminate() override;

private:
    void Arrived();
    void CloseWhenFree();

    QWidget *FWindow;
    std::function<bool()> FClosing;
    QSocketNotifier *FNotifier = nullptr;
    QTimer *FWait = nullptr;
};
