// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>

class QAction;
class QKeySequence;
class QObject;
class TfMain;

// A handler of the main window, called with the object that sent the command.
using TfMainHandler = void (TfMain::*)(QObject *sender);
// The main window's member that holds an action.
using TfMainAction = QAction *TfMain::*;

// One command of the action list. Hint, picture and shortcut may be absent.
struct TCommand {
    TfMainAction Action;
    const char *Name;
    const char *Category;
    const char *Caption;
    const char *Hint;
    std::optional<int> Picture;
    std::optional<QKeyCombination> ShortCut;
    TfMainHandler Handler;
};

// A menu item that is bound to no command: it has its own click handler, or none (choosing it
// then only closes the menu), and no picture.
struct TPlainItem {
    TfMainAction Item;
    const char *Name;
    const char *Caption;
    std::optional<QKeyCombination> ShortCut;
    TfMainHandler Click;
};

// The text an item shows when the mouse rests on it: the hint, or else the caption without
// its accelerator mark, then the shortcut in parentheses when there is one.
QString ToolTipText(const QString &hint, const QString &caption, const QKeySequence &shortCut);

// Makes the window's actions from the two tables and binds each to its handler. Every action
// also belongs to the window itself, so that its shortcut is tried before the focused control
// sees the key, whatever menu or toolbar shows it.
void CreateActions(TfMain &window);
