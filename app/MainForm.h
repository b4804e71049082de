// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class TScintilla;
class TSciDocumentTabControl;
class TDocumentTabSync;
class TFileCommands;
class TOpenFiles;

// The main window: every component and every handler. Each handler hands its work to the
// object that owns it, through the one guard that turns an error into the error box.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(const TServices &services, QWidget *parent = nullptr);
    ~TfMain() override;

    static constexpr const char *ApplicationTitle = "quarn";
    // The application's title, which the desktop shows for the program; always the caption.
    // Qt's display name is kept out of it on purpose: Qt appends the display name to the title
    // of every other window, which would make the "Confirm" box read "Confirm — x.php - quarn".
    static QString ApplicationTitleText();
    static void SetApplicationTitle(const QString &title);

    // Components.
    TScintilla *sMain = nullptr;
    TSciDocumentTabControl *sdtMain = nullptr;

    // The commands.
    QAction *aNew = nullptr;
    QAction *aOpen = nullptr;
    QAction *aSave = nullptr;
    QAction *aSaveAs = nullptr;
    QAction *aClose = nullptr;
    QAction *aExit = nullptr;
    QAction *aPrevious = nullptr;
    QAction *aNext = nullptr;
    QAction *aHighlightPHP = nullptr;
    QAction *aHighlightCSS = nullptr;
    QAction *aUndo = nullptr;
    QAction *aRedo = nullptr;
    QAction *aHighlightNone = nullptr;
    QAction *aCut = nullptr;
    QAction *aCopy = nullptr;
    QAction *aPaste = nullptr;

    // Menu items that are no commands.
    QAction *TBXItem36 = nullptr;
    QAction *manPHP = nullptr;
    QAction *manMySQL = nullptr;
    QAction *TBXItem25 = nullptr;
    QAction *TBXItem26 = nullptr;
    QAction *TBXItem27 = nullptr;

    // The menu bar, its menus, and the toolbars.
    QMenuBar *tbxMenu = nullptr;
    QMenu *TBXSubmenuItem1 = nullptr; // File
    QMenu *TBXSubmenuItem2 = nullptr; // Edit
    QMenu *TBXSubmenuItem3 = nullptr; // View
    QMenu *TBXSubmenuItem7 = nullptr; // View › Toolbars
    QMenu *TBXSubmenuItem4 = nullptr; // Insert
    QMenu *TBXSubmenuItem5 = nullptr; // Help
    QToolBar *tbxFile = nullptr;
    QToolBar *tbxEdit = nullptr;
    QToolBar *tbxView = nullptr;
    QMenu *TBXSubmenuItem6 = nullptr; // the Highlighter drop-down of tbxView

    const TOpenFiles &OpenFiles() const;
    TDocumentTabSync &Documents() { return *FDocuments; }
    TFileCommands &FileCommands() { return *FFileCommands; }

    // Handlers.
    void FormCreate(QObject *sender);
    bool FormCloseQuery(QObject *sender);
    void sMainModified(QObject *sender, int position, int modificationType, const char *text,
                       int len, int linesAdded, int line, int foldLevelNow, int foldLevelPrev);
    void sdtMainChange(QObject *sender);
    void aNewExecute(QObject *sender);
    void aOpenExecute(QObject *sender);
    void aSaveExecute(QObject *sender);
    void aSaveAsExecute(QObject *sender);
    void aCloseExecute(QObject *sender);
    void aExitExecute(QObject *sender);
    void aPreviousExecute(QObject *sender);
    void aNextExecute(QObject *sender);
    void aUndoExecute(QObject *sender);
    void aRedoExecute(QObject *sender);
    void aCutExecute(QObject *sender);
    void aCopyExecute(QObject *sender);
    void aPasteExecute(QObject *sender);
    void aHighlightPHPExecute(QObject *sender);
    void aHighlightCSSExecute(QObject *sender);
    void aHighlightNoneExecute(QObject *sender);
    void TBXItem36Click(QObject *sender);
    void manPHPClick(QObject *sender);
    void manMySQLClick(QObject *sender);
    // Files dropped on the text (one call per URI), or on the tab strip, a toolbar or any other
    // part of the window (one call per drop).
    void sMainUriDropped(QObject *sender, const QUrl &uri);
    void FormFilesDropped(QObject *sender, const QList<QUrl> &uris);

    void UpdateCaption(const QString &fileName);
    // Runs one command: an error it raises is shown in the error box, and the program goes on.
    // what names the command in the box when memory ran out.
    void Run(const std::function<void()> &command, const char *what = nullptr);
    void Run(const std::function<void()> &command, const QAction *what);

    // Gives the keyboard back to the editor, as every command does when it ends.
    void FocusEditor();
    // Before the window is first shown: keeps the design place where the screen's free area
    // has room for it, and otherwise moves the window, then shrinks it, until it lies inside;
    // once a window manager has put its frame around the window, the frame is kept inside too.
    void PlaceOnScreen();

    QMenu *createPopupMenu() override;
    // Whether the window is asking its close questions right now.
    bool Closing() const { return FClosing; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowError(const QString &text);
    void OpenDroppedFiles();

    TServices FServices;
    std::unique_ptr<TDocumentTabSync> FDocuments;
    std::unique_ptr<TFileCommands> FFileCommands;
    bool FClosing = false;
    // URIs dropped and not opened yet, in the order dropped.
    QList<QUrl> FDropped;
};
