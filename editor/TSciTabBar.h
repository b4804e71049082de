// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTabBar>

// The document tab strip. Qt's own accessible tab bar never marks the current tab "selected",
// so a screen reader cannot tell which document is shown: this bar carries an accessible
// interface of its own that does, and reports the change when the current tab moves.
class TSciTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TSciTabBar(QWidget *parent = nullptr);

private:
    void ReportCurrent(int index);

    int FReported = -1; // the tab last reported as selected
};
