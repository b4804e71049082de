// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciTabBar.h"

#include "editor/Mnemonic.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>

#include <algorithm>
#include <map>

namespace {

// One tab as assistive technology sees it, with the current tab selected.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TTabAccessible(TSciTabBar *bar, int index) : FBar(bar), FIndex(index) {}

    bool isValid() const override { return FBar && FIndex < FBar->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FBar ? FBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(FBar.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s = parent()->state();
        s.selectable = true;
        s.selected = FIndex == FBar->currentIndex();
        s.focused = s.selected && FBar->hasFocus();
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = FBar->tabRect(FIndex);
        return {FBar->mapToGlobal(tab.topLeft()), tab.size()};
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return StripMnemonic(FBar->tabText(FIndex));
    }
    void setText(QAccessible::Text, const QString &) override {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            FBar->setCurrentIndex(FIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TSciTabBar> FBar;
    int FIndex;
};

// The tab list: one child per tab, named after the current one.
class TTabBarAccessible : public QAccessibleWidget {
public:
    explicit TTabBarAccessible(TSciTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }
    ~TTabBarAccessible() override
    {
        for (const auto &[index, id] : FTabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        const auto found = FTabs.find(index);
        if (found != FTabs.end())
            return QAccessible::accessibleInterface(found->second);
        auto *tab = new TTabAccessible(Bar(), index);
        FTabs[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        return child(Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y))));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : FTabs)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Bar()->currentIndex() >= 0)
            return StripMnemonic(Bar()->tabText(Bar()->currentIndex()));
        return QAccessibleWidget::text(t);
    }

private:
    TSciTabBar *Bar() const { return static_cast<TSciTabBar *>(widget()); }

    mutable std::map<int, QAccessible::Id> FTabs;
};

QAccessibleInterface *TabBarFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TSciTabBar::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new TTabBarAccessible(static_cast<TSciTabBar *>(object));
    return nullptr;
}

// Tells a screen reader that the tab list's selection changed, as the accessibility bus carries
// it ("object:selection-changed"), on the program's own connection to that bus. Qt's bridge
// passes on the tabs' selected states but has no such event; without it a screen reader hears
// a switch of documents only as text going and coming. Where the bridge is not connected,
// nothing is sent.
void TellSelectionChanged(QAccessibleInterface *list)
{
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    QDBusMessage signal = QDBusMessage::createSignal(
        prefix + QString::number(QAccessible::uniqueId(list)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("SelectionChanged"));
    // The event's detail, two numbers and a value, none of which this event uses; then the
    // application, as the bus name and the path of its root object.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    application.endStructure();
    signal << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(QVariant(0)))
           << QVariant::fromValue(application);
    bus.send(signal);
}

// The frame of a tab as the style draws it on top of the strip.
QStyleOptionTab TabOption(const QWidget *bar, const QString &text)
{
    QStyleOptionTab option;
    option.initFrom(bar);
    // No hot tracking, and the strip never holds the keyboard focus.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    option.shape = QTabBar::RoundedNorth;
    option.text = text;
    return option;
}

} // namespace

TSciTabBar::TSciTabBar(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(TabBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &TSciTabBar::currentChanged, this, &TSciTabBar::ReportCurrent);
}

TSciTabBar::~TSciTabBar() = default;

QSize TSciTabBar::TabSize(const QString &text) const
{
    const QStyleOptionTab option = TabOption(this, text);
    const QFontMetrics metrics = fontMetrics();
    const QSize contents(metrics.size(Qt::TextShowMnemonic, text).width() +
                             style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                         metrics.height() +
                             style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

std::vector<QRect> TSciTabBar::Arrange(int width, int *rows) const
{
    std::vector<QRect> rects;
    std::vector<int> rowOf;
    rects.reserve(FTabs.size());
    rowOf.reserve(FTabs.size());
    int x = 0;
    int row = 0;
    for (const TTab &tab : FTabs) {
        // A tab wider than the bar has a row of its own, cut at the bar's edge.
        const int w = std::max(1, std::min(tab.Size.width(), width));
        if (x > 0 && x + w > width) {
            x = 0;
            ++row;
        }
        rects.emplace_back(x, 0, w, tab.Size.height());
        rowOf.push_back(row);
        x += w;
    }
    const int rowCount = FTabs.empty() ? 0 : row + 1;
    // The row holding the current tab stands next to the page, the last one, so that the
    // current tab, drawn over its neighbours, covers no tab of another row; the other rows keep
    // their order above it.
    const int currentRow = FCurrent >= 0 && FCurrent < static_cast<int>(rowOf.size())
                               ? rowOf[static_cast<size_t>(FCurrent)]
                               : rowCount - 1;
    const int height = RowHeight();
    for (size_t i = 0; i < rects.size(); ++i) {
        const int r = rowOf[i];
        const int place = r == currentRow ? rowCount - 1 : r > currentRow ? r - 1 : r;
        rects[i].moveTop(place * height);
    }
    if (rows)
        *rows = rowCount;
    return rects;
}

int TSciTabBar::heightForWidth(int width) const
{
    int rows = 0;
    Arrange(width, &rows);
    return rows * RowHeight();
}

// Every tab has the font's height: one row's.
int TSciTabBar::RowHeight() const
{
    return FTabs.empty() ? TabSize(QString()).height() : FTabs.front().Size.height();
}

QSize TSciTabBar::sizeHint() const
{
    int width = 0;
    for (const TTab &tab : FTabs)
        width += tab.Size.width();
    return {width, heightForWidth(width)};
}

QSize TSciTabBar::minimumSizeHint() const
{
    return {0, FTabs.empty() ? 0 : FTabs.front().Size.height()};
}

void TSciTabBar::Rearrange()
{
    int rows = 0;
    FRects = Arrange(width(), &rows);
    const int needed = rows * RowHeight();
    FRows = rows;
    updateGeometry();
    update();
    if (needed != height())
        emit RowsChanged();
}

void TSciTabBar::resizeEvent(QResizeEvent *)
{
    Rearrange();
}

void TSciTabBar::SetShortcut(TTab &tab)
{
    if (tab.ShortcutId)
        releaseShortcut(tab.ShortcutId);
    const QKeySequence mnemonic = QKeySequence::mnemonic(tab.Text);
    tab.ShortcutId = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
}

int TSciTabBar::addTab(const QString &text)
{
    TTab tab;
    tab.Text = text;
    tab.Size = TabSize(text);
    SetShortcut(tab);
    FTabs.push_back(tab);
    Rearrange();
    const int index = count() - 1;
    if (FCurrent < 0) {
        FCurrent = index;
        emit currentChanged(index);
    }
    return index;
}

void TSciTabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    if (FTabs[static_cast<size_t>(index)].ShortcutId)
        releaseShortcut(FTabs[static_cast<size_t>(index)].ShortcutId);
    FTabs.erase(FTabs.begin() + index);
    // The current tab keeps its document: the index moves with it, or to a neighbour when it
    // was the one removed.
    if (index < FCurrent) {
        --FCurrent;
        FReported = FCurrent;
    }
    Rearrange();
    if (index == FCurrent) {
        FCurrent = -1;
        const int next = std::min(index, count() - 1);
        if (next >= 0)
            setCurrentIndex(next);
        else
            emit currentChanged(-1);
    }
}

QString TSciTabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? FTabs[static_cast<size_t>(index)].Text : QString();
}

void TSciTabBar::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= count())
        return;
    TTab &tab = FTabs[static_cast<size_t>(index)];
    if (tab.Text == text)
        return;
    tab.Text = text;
    tab.Size = TabSize(text);
    SetShortcut(tab);
    Rearrange();
}

QRect TSciTabBar::tabRect(int index) const
{
    return index >= 0 && index < static_cast<int>(FRects.size())
               ? FRects[static_cast<size_t>(index)]
               : QRect();
}

int TSciTabBar::tabAt(const QPoint &pos) const
{
    for (size_t i = 0; i < FRects.size(); ++i)
        if (FRects[i].contains(pos))
            return static_cast<int>(i);
    return -1;
}

void TSciTabBar::setCurrentIndex(int index)
{
    if (index == FCurrent || index < 0 || index >= count())
        return;
    FCurrent = index;
    // Its row may move next to the page.
    Rearrange();
    emit currentChanged(index);
}

void TSciTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setCurrentIndex(tabAt(event->position().toPoint()));
}

bool TSciTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut: {
        const int id = static_cast<QShortcutEvent *>(event)->shortcutId();
        for (size_t i = 0; i < FTabs.size(); ++i)
            if (FTabs[i].ShortcutId == id) {
                setCurrentIndex(static_cast<int>(i));
                return true;
            }
        break;
    }
    case QEvent::FontChange:
    case QEvent::StyleChange:
        for (TTab &tab : FTabs)
            tab.Size = TabSize(tab.Text);
        Rearrange();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TSciTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto rowOf = [this](int index) { return FRects[static_cast<size_t>(index)].y(); };
    const auto paintTab = [&](int index) {
        QStyleOptionTab option = TabOption(this, FTabs[static_cast<size_t>(index)].Text);
        option.rect = FRects[static_cast<size_t>(index)];
        const int row = rowOf(index);
        const bool first = index == 0 || rowOf(index - 1) != row;
        const bool last = index == count() - 1 || rowOf(index + 1) != row;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        if (!last && index + 1 == FCurrent)
            option.selectedPosition = QStyleOptionTab::NextIsSelected;
        else if (!first && index - 1 == FCurrent)
            option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
        if (index == FCurrent)
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    };

    // The line the tabs stand on, under the last row, open under the current tab where that
    // stands on it.
    if (!FRects.empty()) {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = QTabBar::RoundedNorth;
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
        base.rect = QRect(0, height() - overlap, width(), overlap);
        int lastRow = 0;
        for (const QRect &rect : FRects)
            lastRow = std::max(lastRow, rect.y());
        if (FCurrent >= 0 && rowOf(FCurrent) == lastRow)
            base.selectedTabRect = FRects[static_cast<size_t>(FCurrent)];
        for (const QRect &rect : FRects)
            if (rect.y() == lastRow)
                base.tabBarRect |= rect;
        style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &painter, this);
    }
    for (int i = 0; i < count(); ++i)
        if (i != FCurrent)
            paintTab(i);
    // The current tab last, over its neighbours.
    if (FCurrent >= 0)
        paintTab(FCurrent);
}

void TSciTabBar::ReportCurrent(int index)
{
    const int previous = FReported;
    FReported = index;
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(this);
    if (!bar)
        return;
    QAccessible::State selected;
    selected.selected = true;
    for (int tab : {previous, index}) {
        if (tab < 0 || tab >= count())
            continue;
        if (QAccessibleInterface *child = bar->child(tab)) {
            QAccessibleStateChangeEvent changed(child, selected);
            QAccessible::updateAccessibility(&changed);
        }
    }
    TellSelectionChanged(bar);
}
