// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TMenuBar.h"

#include <QActionEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

TMenuBar::TMenuBar(QWidget *parent) : QMenuBar(parent) {}

int TMenuBar::ShownWidth() const
{
    return parentWidget() ? std::min(width(), parentWidget()->width()) : width();
}

std::vector<TMenuBar::TTitle> TMenuBar::Arrange(int width, int *lines) const
{
    std::vector<TTitle> titles;
    for (QAction *action : actions())
        if (action->isVisible() && !action->isSeparator())
            titles.push_back({action, actionGeometry(action)});
    int lineCount = titles.empty() ? 0 : 1;
    // Qt's own places where its line fits.
    if (!titles.empty() && QMenuBar::sizeHint().width() > width) {
        const int margin = style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this) +
                           style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
        const int spacing = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
        const int start = titles.front().Rect.left();
        const int end = width - margin;
        QPoint at = titles.front().Rect.topLeft();
        for (TTitle &title : titles) {
            if (at.x() > start && at.x() + title.Rect.width() > end) {
                at = QPoint(start, at.y() + title.Rect.height());
                ++lineCount;
            }
            title.Rect.moveTopLeft(at);
            at.rx() += title.Rect.width() + spacing;
        }
    }
    if (lines)
        *lines = lineCount;
    return titles;
}

QRect TMenuBar::TitleRect(QAction *title) const
{
    for (const TTitle &t : Arrange(ShownWidth()))
        if (t.Action == title)
            return t.Rect;
    return {};
}

int TMenuBar::LineCount() const
{
    int lines = 0;
    Arrange(ShownWidth(), &lines);
    return lines;
}

int TMenuBar::heightForWidth(int width) const
{
    int lines = 0;
    const std::vector<TTitle> titles = Arrange(width, &lines);
    const int oneLine = QMenuBar::heightForWidth(width);
    return titles.empty() ? oneLine : oneLine + (lines - 1) * titles.front().Rect.height();
}

bool TMenuBar::event(QEvent *event)
{
    const bool taken = QMenuBar::event(event);
    // Qt's bar repaints the place a title has on its one line when the title is selected,
    // opened or left; on a further line that is not where it is drawn.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (LineCount() > 1)
            update();
        break;
    default:
        break;
    }
    return taken;
}

void TMenuBar::resizeEvent(QResizeEvent *event)
{
    QMenuBar::resizeEvent(event);
    // Qt's bar hides what its one line cannot show: it is given the room for the whole line,
    // and the window cuts off what reaches past its edge, which holds no title.
    const int line = QMenuBar::sizeHint().width();
    if (width() < line)
        resize(line, height());
    update();
}

void TMenuBar::actionEvent(QActionEvent *event)
{
    QMenuBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && event->action()->menu())
        event->action()->menu()->installEventFilter(this);
    updateGeometry();
}

bool TMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's bar opens a menu under the title's place on its one line: it goes under the title
    // as drawn, where the screen has room for it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && LineCount() > 1)
        update();
    if (event->type() == QEvent::Show)
        if (auto *menu = qobject_cast<QMenu *>(watched))
            for (QAction *title : actions())
                if (title->menu() == menu) {
                    const QRect rect = TitleRect(title);
                    if (rect.isEmpty())
                        break;
                    QPoint at = mapToGlobal(rect.bottomLeft() + QPoint(0, 1));
                    if (const QScreen *screen = this->screen()) {
                        const QRect room = screen->availableGeometry();
                        at.setX(std::max(room.left(),
                                         std::min(at.x(), room.right() + 1 - menu->width())));
                        if (at.y() + menu->height() > room.bottom() + 1)
                            at.setY(std::max(room.top(), mapToGlobal(rect.topLeft()).y() -
                                                             menu->height()));
                    }
                    menu->move(at);
                    break;
                }
    return QMenuBar::eventFilter(watched, event);
}

QMouseEvent TMenuBar::OnLine(const QMouseEvent *event) const
{
    const QPoint pos = event->position().toPoint();
    // Outside every title: a place where Qt's line has none either.
    QPoint onLine(-1, -1);
    for (const TTitle &title : Arrange(ShownWidth()))
        if (title.Rect.contains(pos)) {
            onLine = actionGeometry(title.Action).center();
            break;
        }
    return QMouseEvent(event->type(), QPointF(onLine), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers(), event->pointingDevice());
}

void TMenuBar::mousePressEvent(QMouseEvent *event)
{
    QMouseEvent moved = OnLine(event);
    QMenuBar::mousePressEvent(&moved);
}

void TMenuBar::mouseReleaseEvent(QMouseEvent *event)
{
    QMouseEvent moved = OnLine(event);
    QMenuBar::mouseReleaseEvent(&moved);
}

void TMenuBar::mouseMoveEvent(QMouseEvent *event)
{
    QMouseEvent moved = OnLine(event);
    QMenuBar::mouseMoveEvent(&moved);
}

void TMenuBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionMenuItem empty;
    empty.initFrom(this);
    empty.state = QStyle::State_None;
    empty.menuItemType = QStyleOptionMenuItem::EmptyArea;
    empty.checkType = QStyleOptionMenuItem::NotCheckable;
    empty.menuRect = rect();
    style()->drawControl(QStyle::CE_MenuBarEmptyArea, &empty, &painter, this);
    if (const int frame = style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this)) {
        QStyleOptionFrame panel;
        panel.initFrom(this);
        panel.rect = QRect(0, 0, ShownWidth(), height());
        panel.lineWidth = frame;
        panel.midLineWidth = 0;
        style()->drawPrimitive(QStyle::PE_PanelMenuBar, &panel, &painter, this);
    }
    for (const TTitle &title : Arrange(ShownWidth())) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, title.Action);
        option.rect = title.Rect;
        painter.save();
        painter.setClipRect(title.Rect);
        style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
        painter.restore();
    }
}
