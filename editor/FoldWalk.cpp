// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FoldWalk.h"

#include "editor/TSciColouring.h"

#include <algorithm>
#include <utility>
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

namespace {

bool IsTopLevelHeader(sptr_t level)
{
    return (level & S::SC_FOLDLEVELHEADERFLAG) &&
           (level & S::SC_FOLDLEVELNUMBERMASK) == S::SC_FOLDLEVELBASE;
}

// Where the walk that opening every top-level fold runs from the header at line (doExpand on,
// force off, no visible levels, the header's level given) ends: line moves on to the first
// line after those it covers, as the walk's cursor does, on levels read beforehand. Every line
// the walk covers is shown, and every header among them opened.
void OpeningWalkEnd(TScintilla &editor, const std::vector<sptr_t> &levels, sptr_t &line,
                    sptr_t level)
{
    const sptr_t lineCount = static_cast<sptr_t>(levels.size());
    std::vector<sptr_t> lasts;
    const auto enter = [&](sptr_t walkLevel) {
        // A nested walk has no level of its own (-1, which as a fold level is the highest
        // there is): only blank lines lie below it, so with no blank line next it covers
        // nothing, and the engine need not be asked.
        if (walkLevel == -1 && (line + 1 >= lineCount || !(levels[static_cast<size_t>(line + 1)] &
                                                           S::SC_FOLDLEVELWHITEFLAG))) {
            ++line;
            return;
        }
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
        const sptr_t lineLevel = lasts.size() == 1 ? level : levels[static_cast<size_t>(line)];
        if (lineLevel & S::SC_FOLDLEVELHEADERFLAG)
            enter(-1);
        else
            ++line;
    }
}

// Opens every top-level fold as the expand walk from each would, with a message for each
// run of lines rather than for each line: the engine recalculates its scroll bars and asks
// for a redraw at every SCI_SHOWLINES, and a message per line cost seconds on a large
// document. Showing a line only ever adds display lines, so the first line shown and the
// scroll range end as they would line by line.
void OpenAll(TScintilla &editor, const std::vector<sptr_t> &levels)
{
    const sptr_t lineCount = static_cast<sptr_t>(levels.size());
    std::vector<std::pair<sptr_t, sptr_t>> covered; // each walk's header and its last line
    std::vector<std::pair<sptr_t, sptr_t>> shown;   // first and last line of each run
    for (sptr_t line = 0; line < lineCount;) {
        const sptr_t level = levels[static_cast<size_t>(line)];
        if (!IsTopLevelHeader(level)) {
            ++line;
            continue;
        }
        const sptr_t header = line;
        OpeningWalkEnd(editor, levels, line, level);
        covered.emplace_back(header, line - 1);
        if (line - 1 <= header)
            continue;
        // Runs join across lines that are visible already.
        if (!shown.empty()) {
            sptr_t gap = shown.back().second + 1;
            while (gap <= header && editor.Send(S::SCI_GETLINEVISIBLE, static_cast<uptr_t>(gap)))
                ++gap;
            if (gap > header) {
                shown.back().second = line - 1;
                continue;
            }
        }
        shown.emplace_back(header + 1, line - 1);
    }
    // The walks open every header they cover. Only the closed ones need a message, and the
    // engine finds those without a look at every line.
    for (const auto &[header, last] : covered) {
        sptr_t closed = editor.Send(S::SCI_CONTRACTEDFOLDNEXT, static_cast<uptr_t>(header));
        while (closed >= 0 && closed <= last) {
            editor.Send(S::SCI_SETFOLDEXPANDED, static_cast<uptr_t>(closed), 1);
            closed = editor.Send(S::SCI_CONTRACTEDFOLDNEXT, static_cast<uptr_t>(closed + 1));
        }
    }
    for (const auto &[first, last] : shown)
        editor.Send(S::SCI_SHOWLINES, static_cast<uptr_t>(first), last);
}

} // namespace

void FoldAll(TScintilla &editor)
{
    // Every fold level must be known before the first header can decide. A colouring under
    // way is completed; a document coloured to its end has them all already, and colouring it
    // again would find the same.
    editor.Colouring().CompleteTo(-1);
    if (editor.Send(S::SCI_GETENDSTYLED) != editor.Send(S::SCI_GETLENGTH))
        editor.Send(S::SCI_COLOURISE, 0, -1);
    const sptr_t lineCount = editor.Send(S::SCI_GETLINECOUNT);
    std::vector<sptr_t> levels(static_cast<size_t>(lineCount));
    for (sptr_t line = 0; line < lineCount; ++line)
        levels[static_cast<size_t>(line)] =
            editor.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(line));
    // The first header decides: open, every top-level fold closes; closed, every one opens.
    const auto firstHeader = std::find_if(levels.begin(), levels.end(), [](sptr_t level) {
        return (level & S::SC_FOLDLEVELHEADERFLAG) != 0;
    });
    const bool expanding =
        firstHeader == levels.end() ||
        !editor.Send(S::SCI_GETFOLDEXPANDED, static_cast<uptr_t>(firstHeader - levels.begin()));
    if (expanding) {
        OpenAll(editor, levels);
        return;
    }
    // Closing is the engine's own: it closes each top-level header and hides the lines below
    // it, as the walk does, with one scroll bar update and one redraw.
    editor.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_CONTRACT);
}
