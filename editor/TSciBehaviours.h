// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/DocumentSettings.h"

#include <cstdint>

class TScintilla;

// The editing behaviours the editor adds to the engine, each switched by its design value and
// each run from one engine notification.
class TSciBehaviours {
public:
    explicit TSciBehaviours(TScintilla &editor);

    bool KeepIndent = DesignIndentation.KeepIndent;
    bool AutoCloseBraces = true;
    bool AutoCloseQuotes = true;
    bool BraceHilite = true;
    bool Folding = true;

    // SCN_CHARADDED: auto-indent, then auto-close.
    void CharAdded(int ch);
    // SCN_UPDATEUI: brace highlighting.
    void UpdateUI();
    // SCN_MARGINCLICK: the fold-margin clicks (modifiers are the engine's SCMOD_ bits).
    void MarginClick(int position, int modifiers, int margin);
    // SCN_MODIFIED with SC_MOD_CHANGEFOLD: fold repair.
    void FoldChanged(int line, int foldLevelNow, int foldLevelPrev);

private:
    void AutoIndent(int ch);
    void AutoClose(int ch);
    // SCI_BRACEMATCH from brace, on colours completed as far as the answer needs.
    intptr_t MatchBrace(intptr_t brace);

    TScintilla &FEditor;
};
