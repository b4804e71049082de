// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuBuilder.h"

#include "app/Commands.h"
#include "app/MainForm.h"
#include "app/Pictures.h"
#include "app/TMenuBar.h"
#include "app/TToolbarWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <vector>

namespace {

struct TSubmenu;

// One place on a menu or toolbar: an action of the window, a submenu, or (neither) a
// separator.
struct TEntry {
    TfMainAction Action = nullptr;
    const TSubmenu *Submenu = nullptr;
};

struct TSubmenu {
    QMenu *TfMain::*Menu;
    const char *Name;
    const char *Caption;
    std::optional<int> Picture;
    std::vector<TEntry> Entries;
};

struct TToolbar {
    QToolBar *TfMain::*Toolbar;
    const char *Name;
    const char *Caption;
    std::vector<TEntry> Entries;
};

TEntry Item(TfMainAction action)
{
    return {action, nullptr};
}

TEntry Sub(const TSubmenu &submenu)
{
    return {nullptr, &submenu};
}

const TEntry Separator{};

// clang-format off
// Menu tree, top to bottom in each menu.
const TSubmenu ToolbarsMenu{&TfMain::TBXSubmenuItem7, "TBXSubmenuItem7", "Toolbars", {},
    {Item(&TfMain::TBXItem25), Item(&TfMain::TBXItem26), Item(&TfMain::TBXItem27)}};

const std::vector<TSubmenu> MenuBar = {
    {&TfMain::TBXSubmenuItem1, "TBXSubmenuItem1", "&File", {},
     {Item(&TfMain::aNew), Separator, Item(&TfMain::aOpen), Item(&TfMain::aSave),
      Item(&TfMain::aSaveAs), Separator, Item(&TfMain::aClose), Separator,
      Item(&TfMain::aExit)}},
    {&TfMain::TBXSubmenuItem2, "TBXSubmenuItem2", "&Edit", {},
     {Item(&TfMain::aUndo), Item(&TfMain::aRedo), Separator, Item(&TfMain::aCut),
      Item(&TfMain::aCopy), Item(&TfMain::aPaste)}},
    {&TfMain::TBXSubmenuItem3, "TBXSubmenuItem3", "&View", {},
     {Sub(ToolbarsMenu), Item(&TfMain::aPrevious), Item(&TfMain::aNext), Separator,
      Item(&TfMain::aHighlightPHP), Item(&TfMain::aHighlightCSS),
      Item(&TfMain::aHighlightNone)}},
    {&TfMain::TBXSubmenuItem4, "TBXSubmenuItem4", "&Insert", {}, {Item(&TfMain::TBXItem36)}},
    {&TfMain::TBXSubmenuItem5, "TBXSubmenuItem5", "&Help", {},
     {Item(&TfMain::manPHP), Item(&TfMain::manMySQL)}},
};

// The drop-down on the View toolbar: a button showing picture 12 only.
const TSubmenu HighlighterMenu{&TfMain::TBXSubmenuItem6, "TBXSubmenuItem6", "Highlighter", TPicture::Highlighter,
    {Item(&TfMain::aHighlightPHP), Item(&TfMain::aHighlightCSS),
     Item(&TfMain::aHighlightNone)}};

// Toolbars, left to right on the row under the menu bar.
const std::vector<TToolbar> Toolbars = {
    {&TfMain::tbxFile, "tbxFile", "File Menu",
     {Item(&TfMain::aNew), Separator, Item(&TfMain::aOpen), Item(&TfMain::aSave)}},
    {&TfMain::tbxEdit, "tbxEdit", "Edit Menu",
     {Item(&TfMain::aUndo), Item(&TfMain::aRedo), Separator, Item(&TfMain::aCut),
      Item(&TfMain::aCopy), Item(&TfMain::aPaste)}},
    {&TfMain::tbxView, "tbxView", "View Menu",
     {Item(&TfMain::aPrevious), Sub(HighlighterMenu), Item(&TfMain::aNext)}},
};
// clang-format on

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

QMenu *BuildSubmenu(TfMain &window, const TSubmenu &def, QWidget *parent);

void AddEntries(TfMain &window, QWidget *target, const std::vector<TEntry> &entries)
{
    for (const TEntry &e : entries) {
        if (e.Action) {
            target->addAction(window.*e.Action);
        } else if (e.Submenu) {
            target->addAction(BuildSubmenu(window, *e.Submenu, target)->menuAction());
        } else {
            auto *separator = new QAction(target);
            separator->setSeparator(true);
            target->addAction(separator);
        }
    }
}

QMenu *BuildSubmenu(TfMain &window, const TSubmenu &def, QWidget *parent)
{
    auto *menu = new QMenu(QString::fromUtf8(def.Caption), parent);
    menu->setObjectName(QLatin1String(def.Name));
    menu->setToolTipsVisible(true);
    if (def.Picture)
        menu->setIcon(Picture(*def.Picture));
    AddEntries(window, menu, def.Entries);
    window.*def.Menu = menu;
    return menu;
}

} // namespace

void BuildMenuBar(TfMain &window)
{
    auto *bar = new TMenuBar(&window);
    window.setMenuBar(bar);
    bar->setObjectName(QStringLiteral("tbxMenu"));
    // The menu bar stays in the window on every desktop, so that its keys and tooltips are
    // the program's.
    bar->setNativeMenuBar(false);
    for (const TSubmenu &def : MenuBar)
        bar->addMenu(BuildSubmenu(window, def, bar));
    window.tbxMenu = bar;

    // F10 selects the first menu title without opening it, as pressing and releasing Alt does.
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

void BuildToolbars(TfMain &window)
{
    for (const TToolbar &def : Toolbars) {
        auto *toolbar = new QToolBar(QString::fromUtf8(def.Caption), &window);
        toolbar->setObjectName(QLatin1String(def.Name));
        toolbar->setIconSize(QSize(LargePictureSize, LargePictureSize));
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Floating, or docked on the top; the window has no other dock for them.
        toolbar->setAllowedAreas(Qt::TopToolBarArea);
        toolbar->setMovable(true);
        toolbar->setFloatable(true);
        AddEntries(window, toolbar, def.Entries);
        // A submenu on a toolbar is a button whose whole face opens the menu.
        for (QAction *action : toolbar->actions())
            if (action->menu())
                if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
                    button->setPopupMode(QToolButton::InstantPopup);
        // The chevron that shows the buttons a short toolbar has no room for is a toggle
        // button of Qt's with no text: a screen reader would meet an unnamed check box.
        const QString chevronName = QStringLiteral("qt_toolbar_ext_button");
        if (auto *chevron = toolbar->findChild<QToolButton *>(chevronName))
            chevron->setAccessibleName(QStringLiteral("More Buttons"));
        auto *gate = new TDockedToolTipGate(toolbar);
        toolbar->installEventFilter(gate);
        // Its buttons, but not the drop-down's menu, which is a child of the toolbar too.
        for (QToolButton *button : toolbar->findChildren<QToolButton *>())
            button->installEventFilter(gate);
        // Dragged off the dock, it floats in a small titled tool window with a close button.
        new TToolbarWindow(window, *toolbar);
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        window.*def.Toolbar = toolbar;
    }
}
