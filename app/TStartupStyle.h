// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The application's style, unchanged but for one thing: the icons of the extension buttons of
// the menu bar and the toolbars (shown only when a bar is too narrow for its items) are made
// when they are first drawn rather than when each bar is built. Making them reads image files,
// and the first image file read in a process loads every image format plugin, which was the
// largest single cost of starting the program that it could do without.
class TStartupStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of base.
    explicit TStartupStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Puts TStartupStyle over the style the application would use (the platform's choice, or the
// one named by -style or QT_STYLE_OVERRIDE). Call before any widget exists.
void InstallStartupStyle();
