// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TToolbarWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QWindow>

#include <QToolButton>

#include <algorithm>

namespace {

// Tooltips belong to open menus and floating toolbars. A docked toolbar, like the window
// around it, shows none; once floating, its buttons show theirs, and docked again they stop.
class TDockedToolTipGate : public QObject {
public:
    explicit TDockedToolTipGate(QToolBar *toolbar) : QObject(toolbar), FToolbar(toolbar) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Docked, the toolbar's window is the main window.
        return event->type() == QEvent::ToolTip && qobject_cast<QMainWindow *>(FToolbar->window());
    }

private:
    QToolBar *FToolbar;
};

} // namespace

TToolbarWindow::TToolbarWindow(QMainWindow &window, QToolBar &toolbar)
    // It never takes the keyboard: a click on one of its buttons, or on its title, leaves typing
    // with the editor, and a window manager does not give it the focus either.
    : QWidget(&window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FWindow(window), FToolbar(toolbar)
{
    setObjectName(toolbar.objectName() + QStringLiteral("Window"));
    setWindowTitle(toolbar.windowTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    auto *gate = new TDockedToolTipGate(&toolbar);
    toolbar.installEventFilter(gate);
    // Its buttons, but not the drop-down's menu, which is a child of the toolbar too.
    for (QToolButton *button : toolbar.findChildren<QToolButton *>())
        button->installEventFilter(gate);
    toolbar.installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &TToolbarWindow::ApplicationStateChanged);
}

int TToolbarWindow::TitleHeight() const
{
    return fontMetrics().height() + 4;
}

QRect TToolbarWindow::TitleRect() const
{
    return {Border, Border, width() - 2 * Border, TitleHeight()};
}

// A square at the right end of the title. QRect::right() is the last pixel inside, hence the + 1:
// at width 200 and title height 20, the title spans x 3 to 196 and the button 177 to 196.
QRect TToolbarWindow::CloseButtonRect() const
{
    const QRect title = TitleRect();
    return {title.right() + 1 - title.height(), title.top(), title.height(), title.height()};
}

QSize TToolbarWindow::sizeHint() const
{
    return FToolbar.sizeHint() + QSize(2 * Border, 2 * Border + TitleHeight());
}

// At least three title heights wide, so a very narrow toolbar still leaves room for some caption
// beside the close square.
QSize TToolbarWindow::minimumSizeHint() const
{
    const QSize toolbar = FToolbar.minimumSizeHint();
    return {std::max(toolbar.width(), 3 * TitleHeight()) + 2 * Border,
            toolbar.height() + 2 * Border + TitleHeight()};
}

void TToolbarWindow::Float()
{
    if (!FToolbar.isWindow() || FToolbar.parentWidget() != &FWindow)
        return;
    const QRect at = FToolbar.geometry();
    FToolbar.setParent(this);
    FToolbar.show();
    const QSize size =
        sizeHint().expandedTo(at.size() + QSize(2 * Border, 2 * Border + TitleHeight()));
    setGeometry(QRect(at.topLeft() - QPoint(Border, Border + TitleHeight()), size));
    // The toolbar still has the place it had as a window of its own; floated again at the size
    // the window already has, no resize would bring it under the title.
    PlaceToolbar();
    FClosed = false;
    show();
    // Qt gave the floating strip the keyboard; the editor takes it back.
    FWindow.activateWindow();
}

void TToolbarWindow::Dock()
{
    if (FToolbar.parentWidget() != this)
        return;
    hide();
    FWindow.addToolBar(Qt::TopToolBarArea, &FToolbar);
    FToolbar.show();
}

void TToolbarWindow::CloseToolbar()
{
    // The toolbar stays a child of this window; the flag keeps a later activation of the
    // application from showing it again, until Float clears it.
    FClosed = true;
    hide();
}

bool TToolbarWindow::OverTopDock(const QPoint &globalPos) const
{
    // The dock area is taken as everything above the central widget across the full width, or the
    // whole window when there is no central widget.
    const QWidget *below = FWindow.centralWidget();
    const int height = below ? below->y() : FWindow.height();
    return QRect(FWindow.mapToGlobal(QPoint(0, 0)), QSize(FWindow.width(), height))
        .contains(globalPos);
}

void TToolbarWindow::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (FHiddenInactive && !FClosed && FToolbar.parentWidget() == this)
            show();
        FHiddenInactive = false;
    } else if (isVisible()) {
        // Noted only if the window was visible, so that one already hidden by docking or closing
        // does not come back on activation.
        FHiddenInactive = true;
        hide();
    }
}

void TToolbarWindow::PlaceToolbar()
{
    const QRect title = TitleRect();
    if (FToolbar.parentWidget() == this)
        FToolbar.setGeometry(Border, title.bottom() + 1, width() - 2 * Border,
                             height() - title.bottom() - 1 - Border);
}

void TToolbarWindow::resizeEvent(QResizeEvent *)
{
    PlaceToolbar();
}

void TToolbarWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so both
    // shrink by one to stay inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect title = TitleRect();
    painter.fillRect(title, palette().color(QPalette::Highlight));
    const QColor ink = palette().color(QPalette::HighlightedText);
    painter.setPen(ink);
    const QRect close = CloseButtonRect();
    const QRect text = title.adjusted(3, 0, -close.width(), 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
    // The close button, a cross drawn in the screen's own pixels at any scale.
    const qreal inset = close.height() / 4.0 + 1;
    const QRectF cross = QRectF(close).adjusted(inset, inset, -inset, -inset);
    QPen pen(ink, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

// A corner yields two edges, and the inside yields none, which callers test as false.
Qt::Edges TToolbarWindow::EdgesAt(const QPoint &pos) const
{
    Qt::Edges edges;
    if (pos.x() < Border)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - Border)
        edges |= Qt::RightEdge;
    if (pos.y() < Border)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - Border)
        edges |= Qt::BottomEdge;
    return edges;
}

void TToolbarWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A window manager moves and resizes the window where there is one; otherwise this does.
    QWindow *handle = windowHandle();
    if (const Qt::Edges edges = EdgesAt(pos)) {
        if (handle && handle->startSystemResize(edges))
            return;
        FResizing = edges;
        FResizeStart = geometry();
        FResizeFrom = event->globalPosition().toPoint();
    } else if (CloseButtonRect().contains(pos)) {
        FPressedClose = true;
    } else if (TitleRect().contains(pos)) {
        // The move starts once the mouse goes further than a click would: a window manager
        // that moved the window from the press on would take the clicks of a double-click.
        FTitlePressed = true;
        FGrab = event->globalPosition().toPoint() - this->pos();
    }
}

void TToolbarWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (FTitlePressed && (event->buttons() & Qt::LeftButton) &&
        (global - this->pos() - FGrab).manhattanLength() >= QApplication::startDragDistance()) {
        FTitlePressed = false;
        QWindow *handle = windowHandle();
        if (!handle || !handle->startSystemMove())
            FMoving = true;
    }
    if (FMoving) {
        move(global - FGrab);
    } else if (FResizing) {
        const QPoint by = global - FResizeFrom;
        const QSize least = minimumSizeHint();
        QRect to = FResizeStart;
        if (FResizing & Qt::LeftEdge)
            to.setLeft(std::min(to.right() + 1 - least.width(), to.left() + by.x()));
        if (FResizing & Qt::RightEdge)
            to.setRight(std::max(to.left() - 1 + least.width(), to.right() + by.x()));
        if (FResizing & Qt::TopEdge)
            to.setTop(std::min(to.bottom() + 1 - least.height(), to.top() + by.y()));
        if (FResizing & Qt::BottomEdge)
            to.setBottom(std::max(to.top() - 1 + least.height(), to.bottom() + by.y()));
        setGeometry(to);
    } else {
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        const bool across =
            edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        const bool along =
            edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge);
        if (!edges)
            unsetCursor();
        else if (across)
            setCursor(Qt::SizeFDiagCursor);
        else if (along)
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(Qt::SizeHorCursor);
    }
}

void TToolbarWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FResizing = {};
    FTitlePressed = false;
    if (FPressedClose) {
        FPressedClose = false;
        if (CloseButtonRect().contains(event->position().toPoint()))
            CloseToolbar();
    } else if (FMoving) {
        FMoving = false;
        if (OverTopDock(event->globalPosition().toPoint()))
            Dock();
    }
}

void TToolbarWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, so no new drag begins before docking.
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && TitleRect().contains(pos) &&
        !CloseButtonRect().contains(pos))
        Dock();
}

bool TToolbarWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &FToolbar)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        FHeld = true;
        break;
    case QEvent::Show:
        // Qt shows the toolbar as a window of its own when it floats it: while it is dragged by
        // its handle, Qt moves that window; let go away from the dock, the toolbar comes in here.
        if (FToolbar.isWindow() && FToolbar.parentWidget() == &FWindow) {
            // During a drag the toolbar is still in Qt's hands, so taking it in waits for the
            // release.
            if (FHeld)
                FDragged = true;
            else
                QMetaObject::invokeMethod(this, &TToolbarWindow::Float, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonRelease:
        FHeld = false;
        if (FDragged) {
            FDragged = false;
            // Queued so that the toolbar handles its own release first; if that docks it, Float
            // finds it is no window and returns.
            QMetaObject::invokeMethod(this, &TToolbarWindow::Float, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
