// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenuBar>

#include <vector>

// The window's menu bar: when the window is too narrow for all titles, they wrap onto further
// lines and the bar grows with them. Qt's menu bar lays its titles out on one line and puts
// those that do not fit behind an extension button; this one draws the titles on the lines the
// width allows, hides the button, hands Qt's bar every mouse event at the place of the same
// title on its one line, and opens the menus of titles beyond that line itself. The menus, Alt,
// F10, the accelerators and the arrow keys stay Qt's, which reach every title.
class TMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit TMenuBar(QWidget *parent = nullptr);

    // Where a title is drawn, in the bar's coordinates; empty for an action that is no title.
    QRect TitleRect(QAction *title) const;
    int LineCount() const;
    // F10 in window selects the first title without opening its menu, as pressing and
    // releasing Alt does.
    void InstallMenuKey(QWidget &window);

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
    QAction *TitleAt(const QPoint &pos) const;
    // Whether Qt's one line has room for the title.
    bool OnQtsLine(QAction *title) const;
    // The same mouse event at the place Qt's one line has for title (none: on no title).
    QMouseEvent OnLine(const QMouseEvent *event, QAction *title) const;
    bool MenuOpen() const;
};
