// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM asks the window to close as its close button does: the documents are closed from the
// last tab, a changed one asks first, and the program ends through its event loop. A session
// that ends, or anything else that can only send a signal (a compositor without input has no
// close button to press), so gets a normal end instead of one that skips the questions.
// The handler only writes a byte into a socket pair; the window is closed from the event loop.
class TCloseOnTerminate : public QObject {
    Q_OBJECT
public:
    explicit TCloseOnTerminate(QWidget *window);
    ~TCloseOnTerminate() override;

private:
    void Arrived();

    QWidget *FWindow;
    QSocketNotifier *FNotifier = nullptr;
};
