// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FoldWalk.h"

#include <vector>

using S = QsciScintillaBase;

void ExpandWalk(TScintilla &editor, sptr_t &line, bool doExpand, bool force, int visLevels,
                sptr_t level)
{
    // Every nested walk keeps doExpand and force, has one visible level less than the walk
    // around it and reads the levels itself; all it needs of its own is the last line of its
    // range. Those are kept on the heap rather than in nested calls: lines that are blank and
    // headers at once nest one walk per line, and the PHP lexer makes such lines by the
    // thousand once braces nest deeper than the fold levels go.
    std::vector<sptr_t> lasts;
    const auto enter = [&](sptr_t walkLevel) {
        lasts.push_back(editor.Send(S::SCI_GETLASTCHILD, static_cast<uptr_t>(line),
                                    walkLevel & S::SC_FOLDLEVELNUMBERMASK));
        ++line;
    };
    enter(level);
    while (!lasts.empty()) {
        if (line > lasts.back()) {
            lasts.pop_back();
            continue;
        }
        const int depth = static_cast<int>(lasts.size()) - 1;
        const int levelsLeft = visLevels - depth;
        const sptr_t givenLevel = depth == 0 ? level : -1;
        const uptr_t at = static_cast<uptr_t>(line);
        if (force) {
            if (levelsLeft > 0)
                editor.Send(S::SCI_SHOWLINES, at, line);
            else
                editor.Send(S::SCI_HIDELINES, at, line);
        } else if (doExpand) {
            editor.Send(S::SCI_SHOWLINES, at, line);
        }
        const sptr_t lineLevel =
            givenLevel != -1 ? givenLevel : editor.Send(S::SCI_GETFOLDLEVEL, at);
        if (!(lineLevel & S::SC_FOLDLEVELHEADERFLAG)) {
            ++line;
            continue;
        }
        if (force)
            editor.Send(S::SCI_SETFOLDEXPANDED, at, levelsLeft > 1 ? 1 : 0);
        else if (doExpand && !editor.Send(S::SCI_GETFOLDEXPANDED, at))
            editor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
        enter(-1);
    }
}

void FoldAll(TScintilla &editor)
{
    // Every fold level must be known before the first header can decide.
    editor.Send(S::SCI_COLOURISE, 0, -1);
    const sptr_t lineCount = editor.Send(S::SCI_GETLINECOUNT);
    bool expanding = true;
    for (sptr_t line = 0; line < lineCount; ++line) {
        if (editor.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(line)) &
            S::SC_FOLDLEVELHEADERFLAG) {
            expanding = !editor.Send(S::SCI_GETFOLDEXPANDED, static_cast<uptr_t>(line));
            break;
        }
    }
    for (sptr_t line = 0; line < lineCount;) {
        const uptr_t at = static_cast<uptr_t>(line);
        const sptr_t level = editor.Send(S::SCI_GETFOLDLEVEL, at);
        const bool topLevelHeader = (level & S::SC_FOLDLEVELHEADERFLAG) &&
                                    (level & S::SC_FOLDLEVELNUMBERMASK) == S::SC_FOLDLEVELBASE;
        if (topLevelHeader && expanding) {
            editor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
            ExpandWalk(editor, line, true, false, 0, level);
            continue;
        }
        if (topLevelHeader) {
            const sptr_t last = editor.Send(S::SCI_GETLASTCHILD, at, -1);
            editor.Send(S::SCI_SETFOLDEXPANDED, at, 0);
            if (last > line)
                editor.Send(S::SCI_HIDELINES, at + 1, last);
        }
        ++line;
    }
}
