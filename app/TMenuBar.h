// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenuBar>

#include <vector>

// The window's menu bar: when the window is too narrow for all titles, they wrap onto further
// lines and the bar grows with them. Qt's menu bar lays its titles out on one line and hides
// those that do not fit behind an extension button; this one lets Qt's keep its single line
// (the widget reaches past the window's edge where that line is longer, so that Qt's bar hides
// nothing), draws the titles on the lines the window's width allows, and hands Qt's bar every
// mouse event at the place of the same title on its one line. The menus, Alt, F10, the
// accelerators and the arrow keys stay Qt's.
class TMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit TMenuBar(QWidget *parent = nullptr);

    // Where a title is drawn, in the bar's coordinates; empty for an action that is no title.
    QRect TitleRect(QAction *title) const;
    int LineCount() const;

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TTitle {
        QAction *Action;
        QRect Rect;
    };
    // The titles' places when the bar shows width pixels; lines (if given) gets the number of
    // lines.
    std::vector<TTitle> Arrange(int width, int *lines = nullptr) const;
    // The width the window shows of the bar.
    int ShownWidth() const;
    // The same mouse event at the place Qt's one line has for the title under it.
    QMouseEvent OnLine(const QMouseEvent *event) const;
};
