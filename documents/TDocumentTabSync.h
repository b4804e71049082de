// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/OpenFiles.h"

#include <functional>

class TScintilla;
class TSciDocumentTabControl;

// Keeps the open-files list and the tabs in step: it owns the list and is the only one that
// adds or removes its entries (the file commands ask it to, always before they change the
// tabs), marks the current entry modified on user edits, reacts to a tab change, and moves to
// the previous or next tab.
class TDocumentTabSync {
public:
    using TCaptionHook = std::function<void(const QString &fileName)>;

    TDocumentTabSync(TSciDocumentTabControl &tabs, TScintilla &editor, TCaptionHook updateCaption);

    const TOpenFiles &OpenFiles() const { return FOpenFiles; }
    void AddOpenFile(const QString &name, bool untitled) { FOpenFiles.AddOpenFile(name, untitled); }
    void RemoveOpenFile(int index) { FOpenFiles.RemoveOpenFile(index); }
    // One entry, to read or to change as a whole or field by field.
    oFile &Entry(int index) { return FOpenFiles[index]; }

    int CurrentIndex() const;
    oFile &Current() { return Entry(CurrentIndex()); }

    // A modification reported by the editor: user insertions and deletions mark the current
    // document modified. Runs for every engine notification, so it stays a few instructions.
    void Modified(int modificationType);
    // The caption and the indentation settings after the current tab changed.
    void TabChanged();
    // Makes tab index current and reacts as to a tab change: the tab control tells only the
    // changes it makes itself (a new or closed document, a click), not an activation asked of it.
    void ActivateTab(int index);
    // The window's caption for a document's file name.
    void UpdateCaption(const QString &fileName);
    void Previous();
    void Next();

private:
    TSciDocumentTabControl &FTabs;
    TScintilla &FEditor;
    TCaptionHook FUpdateCaption;
    TOpenFiles FOpenFiles;
};
