// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

#include <QStringList>
#include <QUrl>

#include <functional>

class TDocumentTabSync;
struct oFile;
struct TFileIdentity;
struct stat;
class TScintilla;
class TSciDocumentTabControl;

// What the file commands need from the window above them.
struct TFileCommandHooks {
    std::function<void(const QString &fileName)> UpdateCaption;
    std::function<void(const QString &path)> SelectHighlighter;
    std::function<void()> CloseWindow;
};

// New, Open, Save, Save As, Close and Exit, the save question and the start-up file. Every
// command changes the open-files list first and the tabs second: the tab control's change
// notification reads the list at the new current index.
class TFileCommands {
public:
    TFileCommands(TDocumentTabSync &documents, TSciDocumentTabControl &tabs, TScintilla &editor,
                  IPrompts &prompts, TFileCommandHooks hooks);

    TFileDialog dOpen;
    TFileDialog dSave;

    void New();
    void Open();
    void OpenDocument(const QString &path);
    void LoadIntoCurrent(const QString &path);
    void Save();
    void SaveAs();
    bool ConfirmSave();
    void Close();
    void Exit();
    bool CloseQuery();
    void OpenStartupFile(const QStringList &arguments);
    // A file dragged onto the window: opened as Open opens the chosen file.
    void OpenDropped(const QUrl &url);

private:
    bool MayOverwrite(const oFile &entry, const QString &path);
    void WriteCurrent(oFile &entry, const QString &path);
    void RememberOwnWrite(const oFile &saved, const TFileIdentity &previous, const struct stat *before);

    TDocumentTabSync &FDocuments;
    TSciDocumentTabControl &FTabs;
    TScintilla &FEditor;
    IPrompts &FPrompts;
    TFileCommandHooks FHooks;
};
