// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TabBarAccessible.h"

#include "editor/Mnemonic.h"
#include "editor/TSciTabBar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

#include <map>

namespace {

// One tab as assistive technology sees it, with the current tab selected.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TTabAccessible(TSciTabBar *bar, int index) : FBar(bar), FIndex(index) {}

    // A tab stands for a position in the bar, not for a document. With three tabs, index 2 is
    // valid; close one and it turns invalid until a third tab exists again.
    bool isValid() const override { return FBar && FIndex < FBar->count(); }
    // A tab is not a QObject, so Qt cannot find or free this interface through one; the tab list
    // registers and deletes it by hand.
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
        // Starts from the bar's state so that flags such as disabled or invisible carry over. The
        // bar's own focus flag would otherwise mark each tab, so focused is set again below: with
        // tab 1 of three current and the bar focused, only tab 1 is selected and focused.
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
        // tabRect is in the bar's coordinates while assistive technology wants screen ones. Only
        // the corner needs mapping; the size stays the same.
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
        // The cast must come before the conversion to void pointer: the action interface is the
        // second base and lies at another address than this.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Pressing a tab makes it current; a stale index or another action name is ignored.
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
        // The registry owns the tab interfaces and no QObject's end would remove them, so they go
        // here with the list.
        for (const auto &[index, id] : FTabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        // Also catches the -1 that childAt passes on for a point outside the tabs.
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        const auto found = FTabs.find(index);
        // The same index gives the same interface each time, so a client's id for a tab stays good
        // between calls.
        if (found != FTabs.end())
            return QAccessible::accessibleInterface(found->second);
        auto *tab = new TTabAccessible(Bar(), index);
        // Registering hands ownership to Qt; the map keeps just the id, from which the interface
        // is looked up again.
        FTabs[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        return child(Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y))));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Finds only tabs that child has already handed out; for others the answer is -1.
        for (const auto &[index, id] : FTabs)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        // Without a current tab the index is -1, and the widget's ordinary name is used.
        if (t == QAccessible::Name && Bar()->currentIndex() >= 0)
            return StripMnemonic(Bar()->tabText(Bar()->currentIndex()));
        return QAccessibleWidget::text(t);
    }

private:
    // The cast holds because TabBarFactory matches the class name before it makes this interface.
    TSciTabBar *Bar() const { return static_cast<TSciTabBar *>(widget()); }

    mutable std::map<int, QAccessible::Id> FTabs;
};

QAccessibleInterface *TabBarFactory(const QString &className, QObject *object)
{
    // Returning null for other classes lets Qt go on to its other factories.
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
    // Looks up a connection already opened under this name; it opens none itself.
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
    // The structure makes bus name and path one argument instead of two. The whole signal then has
    // the signature siiv(so), which depends on the order and types streamed below.
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    application.endStructure();
    signal << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(QVariant(0)))
           << QVariant::fromValue(application);
    bus.send(signal);
}

} // namespace

void InstallTabBarAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(TabBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ReportCurrentTab(TSciTabBar *tabBar, int previous, int index)
{
    // With no assistive technology listening, no interfaces are built and nothing is sent.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabBar);
    if (!bar)
        return;
    // The flags say which state changed, not its new value, so one object serves both tabs. The
    // value is read from the tab's state, hence the bar's current index must already have moved
    // when this is called.
    QAccessible::State selected;
    selected.selected = true;
    for (int tab : {previous, index}) {
        // Skips -1 and a tab that is gone: if the last of four tabs was closed, previous is 3 and
        // the count is 3.
        if (tab < 0 || tab >= tabBar->count())
            continue;
        if (QAccessibleInterface *child = bar->child(tab)) {
            QAccessibleStateChangeEvent changed(child, selected);
            QAccessible::updateAccessibility(&changed);
        }
    }
    TellSelectionChanged(bar);
}
