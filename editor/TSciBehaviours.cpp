// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciBehaviours.h"

#include "editor/AppearanceTable.h"
#include "editor/FoldWalk.h"
#include "editor/TSciColouring.h"
#include "editor/TScintilla.h"

#include <algorithm>

using S = QsciScintillaBase;

namespace {

// The characters that get a closing partner, and the switch that allows it.
struct TClosingPartner {
    int Typed;
    const char *Partner;
    bool TSciBehaviours::*Switch;
};

const TClosingPartner ClosingPartners[] = {
    {'(', ")", &TSciBehaviours::AutoCloseBraces},  {'[', "]", &TSciBehaviours::AutoCloseBraces},
    {'{', "}", &TSciBehaviours::AutoCloseBraces},  {'"', "\"", &TSciBehaviours::AutoCloseQuotes},
    {'\'', "'", &TSciBehaviours::AutoCloseQuotes},
};

bool IsBrace(sptr_t ch)
{
    switch (ch) {
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

TSciBehaviours::TSciBehaviours(TScintilla &editor) : FEditor(editor) {}

void TSciBehaviours::CharAdded(int ch)
{
    if (KeepIndent)
        AutoIndent(ch);
    AutoClose(ch);
}

void TSciBehaviours::AutoIndent(int ch)
{
    // Only a line break can start a new line; every other key leaves here without asking the
    // engine anything.
    if (ch != '\n' && ch != '\r')
        return;
    const sptr_t eolMode = FEditor.Send(S::SCI_GETEOLMODE);
    const sptr_t line = FEditor.Send(S::SCI_LINEFROMPOSITION,
                                     static_cast<uptr_t>(FEditor.Send(S::SCI_GETCURRENTPOS)));
    // With CR LF the engine reports the CR and then the LF; the LF is the one acted on.
    const bool lineBreak =
        ch == '\n' ? eolMode == S::SC_EOL_CRLF || eolMode == S::SC_EOL_LF : eolMode == S::SC_EOL_CR;
    if (!lineBreak)
        return;
    // The indentation comes from the nearest line above that has any character, blanks
    // included.
    sptr_t above = line - 1;
    while (above >= 0 && FEditor.Send(S::SCI_GETLINEENDPOSITION, static_cast<uptr_t>(above)) ==
                             FEditor.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(above)))
        --above;
    if (above < 0)
        return;
    const sptr_t indentation = FEditor.Send(S::SCI_GETLINEINDENTATION, static_cast<uptr_t>(above));
    if (indentation == 0)
        return;
    FEditor.Send(S::SCI_SETLINEINDENTATION, static_cast<uptr_t>(line), indentation);
    const sptr_t caret = FEditor.Send(S::SCI_GETLINEINDENTPOSITION, static_cast<uptr_t>(line));
    FEditor.Send(S::SCI_SETCURRENTPOS, static_cast<uptr_t>(caret));
    FEditor.Send(S::SCI_SETSEL, static_cast<uptr_t>(caret), caret);
}

void TSciBehaviours::AutoClose(int ch)
{
    // The engine reports a whole character, so a multi-byte one never looks like these.
    for (const TClosingPartner &pair : ClosingPartners) {
        if (pair.Typed != ch)
            continue;
        if (!(this->*pair.Switch))
            return;
        const sptr_t caret = FEditor.Send(S::SCI_GETCURRENTPOS);
        FEditor.SendText(S::SCI_ADDTEXT, 1, pair.Partner);
        FEditor.Send(S::SCI_SETANCHOR, static_cast<uptr_t>(caret));
        FEditor.Send(S::SCI_SETCURRENTPOS, static_cast<uptr_t>(caret));
        return;
    }
}

void TSciBehaviours::UpdateUI()
{
    if (!BraceHilite)
        return;
    const sptr_t caret = FEditor.Send(S::SCI_GETCURRENTPOS);
    sptr_t brace = -1;
    // The brace before the caret wins over the one after it.
    if (caret > 0 && IsBrace(FEditor.Send(S::SCI_GETCHARAT, static_cast<uptr_t>(caret - 1))))
        brace = caret - 1;
    else if (IsBrace(FEditor.Send(S::SCI_GETCHARAT, static_cast<uptr_t>(caret))))
        brace = caret;
    const sptr_t match = brace >= 0 ? MatchBrace(brace) : -1;
    if (brace >= 0 && match == -1) {
        FEditor.Send(S::SCI_BRACEBADLIGHT, static_cast<uptr_t>(brace));
        FEditor.Send(S::SCI_SETHIGHLIGHTGUIDE, 0);
        return;
    }
    // With no brace both are -1, which takes any highlight away, and no guide is lit.
    FEditor.Send(S::SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(brace), match);
    sptr_t guide = 0;
    if (brace >= 0)
        guide = std::min(FEditor.Send(S::SCI_GETCOLUMN, static_cast<uptr_t>(brace)),
                         FEditor.Send(S::SCI_GETCOLUMN, static_cast<uptr_t>(match)));
    FEditor.Send(S::SCI_SETHIGHLIGHTGUIDE, static_cast<uptr_t>(guide));
}

sptr_t TSciBehaviours::MatchBrace(sptr_t brace)
{
    // The engine's match skips brackets of another style than the one it starts from, and
    // takes every bracket past the end of styling as one of the same style: the brace's own
    // line is coloured first, and while the answer lies past what is coloured (or is "none"
    // while some is not), the colouring goes on, at least twice as far from the brace each
    // time (so that a partner far off costs a few searches, not one per bracket between), and
    // the engine is asked again.
    // A closing brace searches backwards, through text coloured already.
    TSciColouring &colouring = FEditor.Colouring();
    colouring.CompleteTo(brace);
    sptr_t match = FEditor.Send(S::SCI_BRACEMATCH, static_cast<uptr_t>(brace));
    const sptr_t ch = FEditor.Send(S::SCI_GETCHARAT, static_cast<uptr_t>(brace));
    if (ch == ')' || ch == ']' || ch == '}')
        return match;
    for (sptr_t styled = FEditor.Send(S::SCI_GETENDSTYLED);
         !colouring.Finished() && (match < 0 || match >= styled);
         styled = FEditor.Send(S::SCI_GETENDSTYLED)) {
        colouring.CompleteTo(std::max(match, brace + 2 * (styled - brace)));
        match = FEditor.Send(S::SCI_BRACEMATCH, static_cast<uptr_t>(brace));
    }
    return match;
}

void TSciBehaviours::MarginClick(int position, int modifiers, int margin)
{
    if (!Folding || margin != Appearance::FoldMargin)
        return;
    // A fold can reach to the end of the document, and the engine would otherwise find its
    // end by colouring line by line: the colouring under way is completed first.
    FEditor.Colouring().CompleteTo(-1);
    const sptr_t line = FEditor.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
    const uptr_t at = static_cast<uptr_t>(line);
    const bool shift = modifiers & S::SCMOD_SHIFT;
    const bool ctrl = modifiers & S::SCMOD_CTRL;
    if (shift && ctrl) {
        FoldAll(FEditor);
        return;
    }
    const sptr_t level = FEditor.Send(S::SCI_GETFOLDLEVEL, at);
    if (!(level & S::SC_FOLDLEVELHEADERFLAG))
        return;
    sptr_t cursor = line;
    if (shift) {
        FEditor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
        ExpandWalk(FEditor, cursor, true, true, 100, level);
    } else if (ctrl) {
        if (FEditor.Send(S::SCI_GETFOLDEXPANDED, at)) {
            FEditor.Send(S::SCI_SETFOLDEXPANDED, at, 0);
            ExpandWalk(FEditor, cursor, false, true, 0, level);
        } else {
            FEditor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
            ExpandWalk(FEditor, cursor, true, true, 100, level);
        }
    } else {
        FEditor.Send(S::SCI_TOGGLEFOLD, at);
    }
}

void TSciBehaviours::FoldChanged(int line, int foldLevelNow, int foldLevelPrev)
{
    // Colouring a large file reports a level for every line: only a line that became or
    // stopped being a header needs anything.
    if (!((foldLevelNow ^ foldLevelPrev) & S::SC_FOLDLEVELHEADERFLAG) || !Folding)
        return;
    const uptr_t at = static_cast<uptr_t>(line);
    if (foldLevelNow & S::SC_FOLDLEVELHEADERFLAG) {
        FEditor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
    } else if (!FEditor.Send(S::SCI_GETFOLDEXPANDED, at)) {
        // The lines hidden under the former header would otherwise stay out of reach.
        sptr_t cursor = line;
        ExpandWalk(FEditor, cursor, true, false, 0, foldLevelPrev);
    }
}
