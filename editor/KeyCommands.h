// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstdint>

// One binding of the editor's key map: the key (the engine's key code, a letter by its
// upper-case code) with its modifiers runs the engine command with both arguments 0.
struct TSciKeyCommand {
    // It must be a code that EngineKey or KeypadKey in KeyMap.cpp can return, or HandleEditorKey
    // will not find the row. Qt's letter codes are the upper-case ones and pass through unchanged,
    // so 'Z' is found and 'z' would not be.
    int Key;
    // Compared as a whole, not bit by bit: a row for Ctrl does not answer to Ctrl + Shift, which
    // needs a row of its own.
    int Modifiers;
    // Since the arguments are 0, a command fits here only if 0 suits it: SCI_SETZOOM then returns
    // the text to its normal size. SCI_PASTE is singled out by HandleEditorKey, which calls the
    // editor's Paste() instead of leaving the key to the engine.
    int Command;

    // The key definition SCI_ASSIGNCMDKEY takes.
    constexpr uintptr_t KeyDefinition() const
    {
        // The key fills the low 16 bits and the modifiers start above them, so a key code must
        // stay below 65536. Ctrl+Z is 90 + 65536 * 2 = 131162. Both parts are widened before the
        // arithmetic.
        return static_cast<uintptr_t>(Key) + 65536u * static_cast<uintptr_t>(Modifiers);
    }
};

namespace KeyMap {

using S = QsciScintillaBase;

// Zero, so a row with it matches only when none of Shift, Ctrl, Alt and Meta is held.
inline constexpr int None = S::SCMOD_NORM;
// The modifiers are separate bits, so adding different ones equals the OR that EngineModifiers
// builds: Ctrl + Shift is 2 + 1 = 3. Adding the same one twice would turn into another: Shift +
// Shift is 2, which is Ctrl.
inline constexpr int Shift = S::SCMOD_SHIFT;
inline constexpr int Ctrl = S::SCMOD_CTRL;
// An Alt chord without a row is swallowed by HandleEditorKey; giving it a row is what lets it
// through.
inline constexpr int Alt = S::SCMOD_ALT;

// The editor's whole key map, replacing the engine's own, in the order it is installed.
inline constexpr TSciKeyCommand KeyCommands[] = {
    {S::SCK_DOWN, None, S::SCI_LINEDOWN},
    {S::SCK_DOWN, Shift, S::SCI_LINEDOWNEXTEND},
    {S::SCK_DOWN, Ctrl, S::SCI_LINESCROLLDOWN},
    {S::SCK_DOWN, Shift + Alt, S::SCI_LINEDOWNRECTEXTEND},
    {S::SCK_DOWN, Ctrl + Alt, S::SCI_PARADOWN},
    {S::SCK_DOWN, Ctrl + Shift + Alt, S::SCI_PARADOWNEXTEND},
    {S::SCK_UP, None, S::SCI_LINEUP},
    {S::SCK_UP, Shift, S::SCI_LINEUPEXTEND},
    {S::SCK_UP, Ctrl, S::SCI_LINESCROLLUP},
    {S::SCK_UP, Shift + Alt, S::SCI_LINEUPRECTEXTEND},
    {S::SCK_UP, Ctrl + Alt, S::SCI_PARAUP},
    {S::SCK_UP, Ctrl + Shift + Alt, S::SCI_PARAUPEXTEND},
    {S::SCK_LEFT, None, S::SCI_CHARLEFT},
    {S::SCK_LEFT, Shift, S::SCI_CHARLEFTEXTEND},
    {S::SCK_LEFT, Ctrl, S::SCI_WORDLEFT},
    {S::SCK_LEFT, Ctrl + Shift, S::SCI_WORDLEFTEXTEND},
    {S::SCK_LEFT, Shift + Alt, S::SCI_CHARLEFTRECTEXTEND},
    {S::SCK_LEFT, Ctrl + Alt, S::SCI_WORDPARTLEFT},
    {S::SCK_LEFT, Ctrl + Shift + Alt, S::SCI_WORDPARTLEFTEXTEND},
    {S::SCK_RIGHT, None, S::SCI_CHARRIGHT},
    {S::SCK_RIGHT, Shift, S::SCI_CHARRIGHTEXTEND},
    {S::SCK_RIGHT, Ctrl, S::SCI_WORDRIGHT},
    {S::SCK_RIGHT, Ctrl + Shift, S::SCI_WORDRIGHTEXTEND},
    {S::SCK_RIGHT, Shift + Alt, S::SCI_CHARRIGHTRECTEXTEND},
    {S::SCK_RIGHT, Ctrl + Alt, S::SCI_WORDPARTRIGHT},
    {S::SCK_RIGHT, Ctrl + Shift + Alt, S::SCI_WORDPARTRIGHTEXTEND},
    {S::SCK_HOME, None, S::SCI_VCHOME},
    {S::SCK_HOME, Shift, S::SCI_VCHOMEEXTEND},
    {S::SCK_HOME, Ctrl, S::SCI_DOCUMENTSTART},
    {S::SCK_HOME, Ctrl + Shift, S::SCI_DOCUMENTSTARTEXTEND},
    {S::SCK_HOME, Alt, S::SCI_HOMEDISPLAY},
    {S::SCK_HOME, Shift + Alt, S::SCI_VCHOMERECTEXTEND},
    {S::SCK_END, None, S::SCI_LINEEND},
    {S::SCK_END, Shift, S::SCI_LINEENDEXTEND},
    {S::SCK_END, Ctrl, S::SCI_DOCUMENTEND},
    {S::SCK_END, Ctrl + Shift, S::SCI_DOCUMENTENDEXTEND},
    {S::SCK_END, Alt, S::SCI_LINEENDDISPLAY},
    {S::SCK_END, Shift + Alt, S::SCI_LINEENDRECTEXTEND},
    {S::SCK_PRIOR, None, S::SCI_PAGEUP},
    {S::SCK_PRIOR, Shift, S::SCI_PAGEUPEXTEND},
    {S::SCK_PRIOR, Shift + Alt, S::SCI_PAGEUPRECTEXTEND},
    {S::SCK_NEXT, None, S::SCI_PAGEDOWN},
    {S::SCK_NEXT, Shift, S::SCI_PAGEDOWNEXTEND},
    {S::SCK_NEXT, Shift + Alt, S::SCI_PAGEDOWNRECTEXTEND},
    {S::SCK_DELETE, None, S::SCI_CLEAR},
    {S::SCK_DELETE, Shift, S::SCI_CUT},
    {S::SCK_DELETE, Ctrl, S::SCI_DELWORDRIGHT},
    {S::SCK_DELETE, Ctrl + Shift, S::SCI_DELLINERIGHT},
    {S::SCK_INSERT, None, S::SCI_EDITTOGGLEOVERTYPE},
    {S::SCK_INSERT, Shift, S::SCI_PASTE},
    {S::SCK_INSERT, Ctrl, S::SCI_COPY},
    {S::SCK_ESCAPE, None, S::SCI_CANCEL},
    {S::SCK_BACK, None, S::SCI_DELETEBACK},
    {S::SCK_BACK, Shift, S::SCI_DELETEBACK},
    {S::SCK_BACK, Ctrl, S::SCI_DELWORDLEFT},
    {S::SCK_BACK, Ctrl + Shift, S::SCI_DELLINELEFT},
    {S::SCK_BACK, Alt, S::SCI_UNDO},
    {'Z', Ctrl, S::SCI_UNDO},
    {'Y', Ctrl, S::SCI_REDO},
    {'X', Ctrl, S::SCI_CUT},
    {'C', Ctrl, S::SCI_COPY},
    {'V', Ctrl, S::SCI_PASTE},
    {'A', Ctrl, S::SCI_SELECTALL},
    {S::SCK_TAB, None, S::SCI_TAB},
    {S::SCK_TAB, Shift, S::SCI_BACKTAB},
    {S::SCK_RETURN, None, S::SCI_NEWLINE},
    {S::SCK_RETURN, Shift, S::SCI_NEWLINE},
    {S::SCK_ADD, Ctrl, S::SCI_ZOOMIN},
    {S::SCK_SUBTRACT, Ctrl, S::SCI_ZOOMOUT},
    {S::SCK_DIVIDE, Ctrl, S::SCI_SETZOOM},
    {'L', Ctrl, S::SCI_LINECUT},
    {'L', Ctrl + Shift, S::SCI_LINEDELETE},
    {'T', Ctrl, S::SCI_LINETRANSPOSE},
    {'T', Ctrl + Shift, S::SCI_LINECOPY},
    {'D', Ctrl, S::SCI_SELECTIONDUPLICATE},
    {'U', Ctrl, S::SCI_LOWERCASE},
    {'U', Ctrl + Shift, S::SCI_UPPERCASE},
};

} // namespace KeyMap
