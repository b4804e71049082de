// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TMenuBar.h"

#include "editor/Mnemonic.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QActionEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>

#include <algorithm>

namespace {

// A title of the menu bar as assistive technology sees it, where it is drawn: on a further line
// when the titles wrap, where Qt's own would tell the place the title has on Qt's one line.
class TMenuTitleAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TMenuTitleAccessible(TMenuBar *bar, QAction *title) : FBar(bar), FTitle(title) {}

    bool isValid() const override { return FBar && FTitle; }
    QObject *object() const override { return FTitle; }
    QWindow *window() const override { return FBar ? FBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(FBar.data());
    }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && isValid() && FTitle->menu()
                   ? QAccessible::queryAccessibleInterface(FTitle->menu())
                   : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return isValid() && FTitle->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == this->child(0) ? 0 : -1;
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !FBar->isVisible() || !FTitle->isVisible();
        s.disabled = !FTitle->isEnabled();
        s.focused = FBar->activeAction() == FTitle;
        s.hasPopup = FTitle->menu() != nullptr;
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect title = FBar->TitleRect(FTitle);
        return {FBar->mapToGlobal(title.topLeft()), title.size()};
    }

    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? StripMnemonic(FTitle->text()) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && (name == pressAction() || name == showMenuAction()))
            FBar->setActiveAction(FTitle);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TMenuBar> FBar;
    QPointer<QAction> FTitle;
};

// Qt's menu bar asks for each title's interface by its action: a title of this bar gets the one
// above.
QAccessibleInterface *MenuTitleFactory(const QString &className, QObject *object)
{
    auto *title = className == QLatin1String("QAction") ? qobject_cast<QAction *>(object) : nullptr;
    if (!title)
        return nullptr;
    for (QObject *owner : title->associatedObjects())
        if (auto *bar = qobject_cast<TMenuBar *>(owner))
            if (bar->actions().contains(title))
                return new TMenuTitleAccessible(bar, title);
    return nullptr;
}

} // namespace

TMenuBar::TMenuBar(QWidget *parent) : QMenuBar(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(MenuTitleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Qt's bar puts the titles its line has no room for behind an extension button; here they
    // are on further lines, and the button takes no room.
    if (auto *extension = findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button")))
        extension->setMaximumSize(0, 0);
}

void TMenuBar::InstallMenuKey(QWidget &window)
{
    // Qt's menu bar enters that keyboard mode only on the Alt key itself, which it watches for
    // on the window: F10 hands it that key, the press (as the shortcut check Qt makes before a
    // key press) and then the release. A key event of a modifier key reports that modifier
    // flipped (QKeyEvent::modifiers()), so the press carries none to read as Alt held.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    menuKey->setObjectName(QStringLiteral("MenuKey"));
    QObject::connect(menuKey, &QShortcut::activated, &window, [&window] {
        QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(&window, &release);
    });
}

// Starts from Qt's one-line geometry and moves the titles only when that line is wider than width.
// With start 4, end 196, no spacing and titles 60, 70 and 80 wide, the first two sit at 4 and 64;
// the third would reach 214, so it goes to 4 on the second line.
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
            // The first title of a line stays there even if it is wider than the bar; without the
            // test against start it would wrap again and leave an empty line above it.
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
    for (const TTitle &t : Arrange(width()))
        if (t.Action == title)
            return t.Rect;
    return {};
}

int TMenuBar::LineCount() const
{
    int lines = 0;
    Arrange(width(), &lines);
    return lines;
}

int TMenuBar::heightForWidth(int width) const
{
    int lines = 0;
    const std::vector<TTitle> titles = Arrange(width, &lines);
    const int oneLine = QMenuBar::heightForWidth(width);
    // Qt's height already counts one line with its margins, so only further lines are added: 26
    // for Qt's bar, titles 22 high and three lines give 26 + 2 × 22 = 70.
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
        // With one line the drawn places are Qt's own, and its partial repaint is enough.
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
    // A new width can move titles to other lines, so the whole bar is drawn again, not just the
    // newly exposed strip.
    update();
}

void TMenuBar::actionEvent(QActionEvent *event)
{
    QMenuBar::actionEvent(event);
    // The filter is what lets eventFilter see the menu being shown. A menu given to its action
    // after the action was added does not get it here.
    if (event->type() == QEvent::ActionAdded && event->action()->menu())
        event->action()->menu()->installEventFilter(this);
    // One title more or less can change the number of lines, so the layout has to ask for the
    // height again.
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
                    // QRect's bottom is the last row inside it: a title at y 22 and 22 high ends
                    // at row 43, and the menu starts at 44.
                    QPoint at = mapToGlobal(rect.bottomLeft() + QPoint(0, 1));
                    if (const QScreen *screen = this->screen()) {
                        const QRect room = screen->availableGeometry();
                        // Keeps the right edge on the screen: on one 1920 wide from 0, a menu 300
                        // wide wanted at 1800 goes to 1620. The left limit is applied last, so a
                        // menu wider than the screen shows its beginning.
                        at.setX(std::max(room.left(),
                                         std::min(at.x(), room.right() + 1 - menu->width())));
                        // With too little room below, the menu goes above its title, but not
                        // beyond the top of the screen.
                        if (at.y() + menu->height() > room.bottom() + 1)
                            at.setY(std::max(room.top(),
                                             mapToGlobal(rect.topLeft()).y() - menu->height()));
                    }
                    menu->move(at);
                    break;
                }
    // Qt's bar has an event filter of its own, which its Alt key handling relies on, so each event
    // is passed on.
    return QMenuBar::eventFilter(watched, event);
}

QAction *TMenuBar::TitleAt(const QPoint &pos) const
{
    for (const TTitle &title : Arrange(width()))
        if (title.Rect.contains(pos))
            return title.Action;
    return nullptr;
}

bool TMenuBar::OnQtsLine(QAction *title) const
{
    // The whole title must fit: one cut off by the bar's right edge counts as beyond the line.
    return rect().contains(actionGeometry(title));
}

QMouseEvent TMenuBar::OnLine(const QMouseEvent *event, QAction *title) const
{
    // Outside every title: a place where Qt's line has none either.
    const QPoint onLine = title ? actionGeometry(title).center() : QPoint(-1, -1);
    // Only the local position changes. The global one stays that of the real pointer.
    return QMouseEvent(event->type(), QPointF(onLine), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers(), event->pointingDevice());
}

bool TMenuBar::MenuOpen() const
{
    // A title can be active without an open menu, for instance when it was reached by keyboard, so
    // the menu itself is asked.
    return activeAction() && activeAction()->menu() && activeAction()->menu()->isVisible();
}

void TMenuBar::mousePressEvent(QMouseEvent *event)
{
    QAction *title = TitleAt(event->position().toPoint());
    if (title && !OnQtsLine(title)) {
        // A title beyond Qt's line, which Qt's bar takes no click for: it opens and closes its
        // menu as the others do.
        if (event->button() != Qt::LeftButton)
            return;
        // A second click on the title of the open menu closes it.
        if (title == activeAction() && MenuOpen())
            title->menu()->hide();
        else
            setActiveAction(title);
        return;
    }
    QMouseEvent moved = OnLine(event, title);
    QMenuBar::mousePressEvent(&moved);
}

void TMenuBar::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *title = TitleAt(event->position().toPoint());
    // The press has already opened or closed this title's menu, and Qt's bar was not told of it,
    // so the release is kept from it too.
    if (title && !OnQtsLine(title))
        return;
    QMouseEvent moved = OnLine(event, title);
    QMenuBar::mouseReleaseEvent(&moved);
}

void TMenuBar::mouseMoveEvent(QMouseEvent *event)
{
    QAction *title = TitleAt(event->position().toPoint());
    if (title && !OnQtsLine(title)) {
        // With a menu open, resting on another title opens that one's.
        if (title != activeAction() && MenuOpen())
            setActiveAction(title);
        return;
    }
    QMouseEvent moved = OnLine(event, title);
    QMenuBar::mouseMoveEvent(&moved);
}

// Paints everything itself, from back to front: the empty area, the style's frame if it has one,
// then the titles. The base class is not called, as it would draw its single line.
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
        panel.rect = QRect(0, 0, width(), height());
        panel.lineWidth = frame;
        panel.midLineWidth = 0;
        style()->drawPrimitive(QStyle::PE_PanelMenuBar, &panel, &painter, this);
    }
    for (const TTitle &title : Arrange(width())) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, title.Action);
        // The option is filled in for Qt's line, so its rectangle is replaced by the place on the
        // wrapped lines.
        option.rect = title.Rect;
        painter.save();
        painter.setClipRect(title.Rect);
        style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
        painter.restore();
    }
}
