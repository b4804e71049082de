// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Commands.h"

#include "app/MainForm.h"
#include "app/Pictures.h"

#include <QAction>
#include <QKeySequence>

namespace {

// Shortcuts are spelt out key by key: the platform's standard sequences mean other things on
// some desktops (Find is Ctrl+F there, and Ctrl+F is Next here).
// clang-format off
const TCommand Commands[] = {
    // Action, Name, Category, Caption, Hint, Picture, ShortCut, Handler
    {&TfMain::aNew, "aNew", "File", "&New", "New Document", TPicture::New, Qt::CTRL | Qt::Key_N,
     &TfMain::aNewExecute},
    {&TfMain::aOpen, "aOpen", "File", "&Open...", "Open Document", TPicture::Open, {},
     &TfMain::aOpenExecute},
    {&TfMain::aSave, "aSave", "File", "&Save", "Save Document", TPicture::Save, {}, &TfMain::aSaveExecute},
    {&TfMain::aSaveAs, "aSaveAs", "File", "Save &As...", "Save Document As", {}, {},
     &TfMain::aSaveAsExecute},
    {&TfMain::aClose, "aClose", "File", "&Close", "Close This File", {}, {},
     &TfMain::aCloseExecute},
    {&TfMain::aExit, "aExit", "File", "E&xit", "Exit this application", {}, {},
     &TfMain::aExitExecute},
    {&TfMain::aPrevious, "aPrevious", "View", "&Previous", "", TPicture::Previous, Qt::CTRL | Qt::Key_B,
     &TfMain::aPreviousExecute},
    {&TfMain::aNext, "aNext", "View", "&Next", "", TPicture::Next, Qt::CTRL | Qt::Key_F,
     &TfMain::aNextExecute},
    {&TfMain::aHighlightPHP, "aHighlightPHP", "View", "P&HP/HTML/XML", "", TPicture::Highlighter,
     Qt::CTRL | Qt::ALT | Qt::Key_P, &TfMain::aHighlightPHPExecute},
    {&TfMain::aHighlightCSS, "aHighlightCSS", "View", "&CSS", "", TPicture::Highlighter,
     Qt::CTRL | Qt::ALT | Qt::Key_S, &TfMain::aHighlightCSSExecute},
    {&TfMain::aUndo, "aUndo", "Edit", "&Undo", "", TPicture::Undo, {}, &TfMain::aUndoExecute},
    {&TfMain::aRedo, "aRedo", "Edit", "&Redo", "", TPicture::Redo, {}, &TfMain::aRedoExecute},
    {&TfMain::aHighlightNone, "aHighlightNone", "View", "Plain &Text", "", TPicture::Highlighter,
     Qt::CTRL | Qt::ALT | Qt::Key_T, &TfMain::aHighlightNoneExecute},
    {&TfMain::aCut, "aCut", "Edit", "Cu&t", "", TPicture::Cut, {}, &TfMain::aCutExecute},
    {&TfMain::aCopy, "aCopy", "Edit", "&Copy", "", TPicture::Copy, {}, &TfMain::aCopyExecute},
    {&TfMain::aPaste, "aPaste", "Edit", "&Paste", "", TPicture::Paste, {}, &TfMain::aPasteExecute},
};

const TPlainItem PlainItems[] = {
    // Item, Name, Caption, ShortCut, Click
    {&TfMain::TBXItem36, "TBXItem36", "XHTML Doctype", {}, &TfMain::TBXItem36Click},
    {&TfMain::manPHP, "manPHP", "PHP Manual", Qt::Key_F1, &TfMain::manPHPClick},
    {&TfMain::manMySQL, "manMySQL", "MySQL Manual", Qt::Key_F2, &TfMain::manMySQLClick},
    {&TfMain::TBXItem25, "TBXItem25", "File", {}, nullptr},
    {&TfMain::TBXItem26, "TBXItem26", "View", {}, nullptr},
    {&TfMain::TBXItem27, "TBXItem27", "Edit", {}, nullptr},
};
// clang-format on

} // namespace

QString ToolTipText(const QString &hint, const QString &caption, const QKeySequence &shortCut)
{
    QString text = hint;
    if (text.isEmpty())
        text = QString(caption).remove(QLatin1Char('&'));
    if (!shortCut.isEmpty())
        text +=
            QStringLiteral(" (") + shortCut.toString(QKeySequence::NativeText) + QLatin1Char(')');
    return text;
}

namespace {

QAction *MakeAction(TfMain &window, const char *name, const char *caption,
                    const std::optional<QKeyCombination> &shortCut, const QString &toolTip,
                    TfMainHandler handler)
{
    auto *action = new QAction(QString::fromUtf8(caption), &window);
    action->setObjectName(QLatin1String(name));
    if (shortCut)
        action->setShortcut(QKeySequence(*shortCut));
    // Shortcuts stay the window's, whichever control has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // Shown beside the caption in every menu. The Highlighter drop-down counts as a context
    // menu to Qt, which leaves shortcuts out of those on desktops that ask for it.
    action->setShortcutVisibleInContextMenu(true);
    action->setToolTip(toolTip);
    if (handler)
        QObject::connect(action, &QAction::triggered, &window,
                         [&window, action, handler] { (window.*handler)(action); });
    else
        // Bound to no command, it still ends as every command does: with the keyboard back in
        // the editor rather than left with the menu bar.
        QObject::connect(action, &QAction::triggered, &window, [&window] { window.FocusEditor(); });
    window.addAction(action);
    return action;
}

} // namespace

void CreateActions(TfMain &window)
{
    for (const TCommand &c : Commands) {
        const QKeySequence keys = c.ShortCut ? QKeySequence(*c.ShortCut) : QKeySequence();
        QAction *action = MakeAction(
            window, c.Name, c.Caption, c.ShortCut,
            ToolTipText(QString::fromUtf8(c.Hint), QString::fromUtf8(c.Caption), keys), c.Handler);
        // The menu the command is grouped under; Qt's actions have no field of their own for it.
        action->setProperty("category", QString::fromUtf8(c.Category));
        if (c.Picture)
            action->setIcon(Picture(*c.Picture));
        window.*c.Action = action;
    }
    for (const TPlainItem &p : PlainItems) {
        const QKeySequence keys = p.ShortCut ? QKeySequence(*p.ShortCut) : QKeySequence();
        window.*p.Item = MakeAction(window, p.Name, p.Caption, p.ShortCut,
                                    ToolTipText({}, QString::fromUtf8(p.Caption), keys), p.Click);
    }
}
