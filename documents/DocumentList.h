// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/OpenFiles.h"

#include <functional>

class TScintilla;
class TSciDocumentTabControl;

// Keeps the open-files list and the tabs in step: change tracking, the reaction to a tab
// change, and moving to the previous or next tab.
class TDocumentList {
public:
    using TCaptionHook = std::function<void(const QString &fileName)>;

    TDocumentList(TSciDocumentTabControl &tabs, TScintilla &editor, TCaptionHook updateCaption);

    TOpenFiles OpenFiles;

    void AddOpenFile(const QString &name, bool untitled) { OpenFiles.AddOpenFile(name, untitled); }
    void RemoveOpenFile(int index) { OpenFiles.RemoveOpenFile(index); }
    int CurrentIndex() const;
    oFile &Current() { return OpenFiles[CurrentIndex()]; }

    // A modification reported by the editor: user insertions and deletions mark the current
    // document modified. Runs for every engine notification, so it stays a few instructions.
    void Modified(int modificationType);
    // The caption and the indentation settings after the current tab changed.
    void TabChanged();
    void Previous();
    void Next();

private:
    TSciDocumentTabControl &FTabs;
    TScintilla &FEditor;
    TCaptionHook FUpdateCaption;
};
