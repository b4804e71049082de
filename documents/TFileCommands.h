// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

#include <QStringList>
#include <QUrl>

#include <functional>

class TDocumentTabSync;
struct oFile;
struct TFileIdentity;
class TFileWriter;
struct stat;
class TScintilla;
class TSciDocumentTabControl;

// New, Open, Save, Save As, Close and Exit, the save question and the start-up file. Every
// command changes the open-files list first and the tabs second: the tab control's change
// notification reads the list at the new current index.
//
// File › Open, in the order it runs:
//  1. TfMain::aOpenExecute runs Open inside the window's one guard (TfMain::Run), which shows
//     any error the steps below raise in the error box.
//  2. Open: the open dialog (IPrompts::Execute on dOpen); its path made absolute.
//  3. OpenDocument, the list first: the single empty document gives its entry and tab to the
//     file (the entry replaced, kept aside), or an entry is added and the tab control makes a
//     new document (plain, with the document settings) whose change notification runs
//     TDocumentTabSync::TabChanged: the caption from the new entry, the indentation settings.
//  4. LoadIntoCurrent: TScintilla::LoadDocumentFile reads the file into the current document
//     (TFileReader, the streamer; notifications masked, no undo) and gives back the file's
//     identity; the tab is named after the file; the entry remembers the identity.
//  5. The caption names the file (TDocumentTabSync::UpdateCaption).
//  6. The language for the path's extension is selected (LanguageForPath), which colours the
//     whole text.
// A failed load puts back what step 3 changed, the replaced entry or the previous tab, and the
// error goes on up to the guard; steps 5 and 6 do not run.
class TFileCommands {
public:
    TFileCommands(TDocumentTabSync &documents, TSciDocumentTabControl &tabs, TScintilla &editor,
                  IPrompts &prompts, std::function<void()> closeWindow);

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
    void TellLeftCopies(const QString &path);
    bool MayOverwrite(const oFile &entry, const QString &path, TFileWriter &found);
    bool WriteCurrent(oFile &entry, const QString &path, bool ownFile);
    void RememberOwnWrite(const oFile &saved, const TFileIdentity &previous);

    TDocumentTabSync &FDocuments;
    TSciDocumentTabControl &FTabs;
    TScintilla &FEditor;
    IPrompts &FPrompts;
    std::function<void()> FCloseWindow;
};
