// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciTabBar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QToolButton>

#include <map>

namespace {

// A tab's caption without its mnemonic marker ("&1 a&&b.php" reads "1 a&b.php").
QString StripMnemonic(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

// One tab, as Qt's tab bar shows it to assistive technology, with the current tab selected.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TTabAccessible(QTabBar *bar, int index) : FBar(bar), FIndex(index) {}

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
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QString name = FBar->accessibleTabName(FIndex);
            return name.isEmpty() ? StripMnemonic(FBar->tabText(FIndex)) : name;
        }
        case QAccessible::Description:
            return FBar->tabToolTip(FIndex);
        default:
            return {};
        }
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
    QPointer<QTabBar> FBar;
    int FIndex;
};

// The tab list: the tabs, then the bar's scroll buttons, as in Qt's own.
class TTabBarAccessible : public QAccessibleWidget {
public:
    explicit TTabBarAccessible(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TTabBarAccessible() override
    {
        for (const auto &[index, id] : FTabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count() + static_cast<int>(Buttons().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int tabs = Bar()->count();
        if (index < 0)
            return nullptr;
        if (index >= tabs) {
            const QList<QToolButton *> buttons = Buttons();
            return index - tabs < buttons.size()
                       ? QAccessible::queryAccessibleInterface(buttons.at(index - tabs))
                       : nullptr;
        }
        const auto found = FTabs.find(index);
        if (found != FTabs.end())
            return QAccessible::accessibleInterface(found->second);
        auto *tab = new TTabAccessible(Bar(), index);
        FTabs[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : FTabs)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        const int button = Buttons().indexOf(qobject_cast<QToolButton *>(child->object()));
        return button < 0 ? -1 : Bar()->count() + button;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Bar()->currentIndex() >= 0)
            return StripMnemonic(Bar()->tabText(Bar()->currentIndex()));
        return QAccessibleWidget::text(t);
    }

private:
    QTabBar *Bar() const { return static_cast<QTabBar *>(widget()); }
    QList<QToolButton *> Buttons() const
    {
        return Bar()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    }

    mutable std::map<int, QAccessible::Id> FTabs;
};

QAccessibleInterface *TabBarFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TSciTabBar::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new TTabBarAccessible(static_cast<QTabBar *>(object));
    return nullptr;
}

} // namespace

TSciTabBar::TSciTabBar(QWidget *parent) : QTabBar(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(TabBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
    connect(this, &QTabBar::currentChanged, this, &TSciTabBar::ReportCurrent);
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
}
