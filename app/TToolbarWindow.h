// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QMainWindow;
class QToolBar;

// The small tool window a toolbar floats in once it is dragged off the top dock: a title row
// with the toolbar's caption and a close button over the toolbar, and edges to resize it by.
// A double-click on the title, or dropping the title on the top dock, docks the toolbar there
// again; the close button hides it for the rest of the run. The window hides while the
// application is inactive. Tooltips belong to open menus and floating toolbars: docked, the
// toolbar shows none, as the window around it shows none; floating, its buttons show theirs.
//
// Qt floats a toolbar as a bare strip without a title, which no window manager decorates; the
// title row here is drawn by the program, so that it looks and works the same on every desktop
// and where there is no window manager at all. The X window carries the caption as its title
// and is a utility window.
class TToolbarWindow : public QWidget {
    Q_OBJECT
public:
    TToolbarWindow(QMainWindow &window, QToolBar &toolbar);

    QToolBar &Toolbar() const { return FToolbar; }
    bool Closed() const { return FClosed; }
    QRect TitleRect() const;
    QRect CloseButtonRect() const;
    // Takes in the toolbar, which Qt has just floated, where it floats.
    void Float();
    // Back into the top dock, at the end of the toolbar row.
    void Dock();
    void CloseToolbar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int Border = 3; // the edge that resizes the window

    int TitleHeight() const;
    void PlaceToolbar();
    Qt::Edges EdgesAt(const QPoint &pos) const;
    bool OverTopDock(const QPoint &globalPos) const;
    void ApplicationStateChanged(Qt::ApplicationState state);

    QMainWindow &FWindow;
    QToolBar &FToolbar;
    bool FClosed = false;
    bool FHiddenInactive = false;
    bool FHeld = false;    // a mouse button went down on the toolbar and is not up yet
    bool FDragged = false; // Qt is dragging the toolbar: it floats for good when let go
    bool FPressedClose = false;
    bool FTitlePressed = false; // the title is held, not yet moved beyond a click
    bool FMoving = false;
    QPoint FGrab; // where the title was grabbed, from the window's top left corner
    Qt::Edges FResizing;
    QRect FResizeStart;
    QPoint FResizeFrom;
};
