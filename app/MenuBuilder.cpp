// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuBuilder.h"

#include "app/Commands.h"
#include "app/MainForm.h"
#include "app/Pictures.h"
#include "app/TMenuBar.h"
#include "app/TToolbarWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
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
    bar->InstallMenuKey(window);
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
        // Dragged off the dock, it floats in a small titled tool window with a close button;
        // the window also keeps the docked toolbar's tooltips back.
        new TToolbarWindow(window, *toolbar);
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        window.*def.Toolbar = toolbar;
    }
}
