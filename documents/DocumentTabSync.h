// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/OpenFiles.h"

#include <functional>

class TScintilla;
class TSciDocumentTabControl;

// Keeps the open-files list and the tabs in step: it owns the list (the only place it is
// changed is through OpenFiles, always before the tabs), marks the current entry modified on
// user edits, reacts to a tab change, and moves to the previous or next tab.
class TDocumentTabSync {
public:
    using TCaptionHook = std::function<void(const QString &fileName)>;

    TDocumentTabSync(TSciDocumentTabControl &tabs, TScintilla &editor, TCaptionHook updateCaption);

    TOpenFiles OpenFiles;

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
