// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/KeyMap.h"

#include "editor/KeyCommands.h"
#include "editor/TScintilla.h"

#include <QKeyEvent>

using S = QsciScintillaBase;

namespace {

int EngineModifiers(Qt::KeyboardModifiers modifiers)
{
    int result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= S::SCMOD_SHIFT;
    if (modifiers & Qt::ControlModifier)
        result |= S::SCMOD_CTRL;
    if (modifiers & Qt::AltModifier)
        result |= S::SCMOD_ALT;
    if (modifiers & Qt::MetaModifier)
        result |= S::SCMOD_META;
    return result;
}

struct TKeyCode {
    int QtKey;
    int EngineKey;
};

// The keys the engine widget hands to the key map under their engine codes; other keys below
// 0x80 go as their own code.
constexpr TKeyCode EngineKeyCodes[] = {
    {Qt::Key_Down, S::SCK_DOWN},     {Qt::Key_Up, S::SCK_UP},
    {Qt::Key_Left, S::SCK_LEFT},     {Qt::Key_Right, S::SCK_RIGHT},
    {Qt::Key_Home, S::SCK_HOME},     {Qt::Key_End, S::SCK_END},
    {Qt::Key_PageUp, S::SCK_PRIOR},  {Qt::Key_PageDown, S::SCK_NEXT},
    {Qt::Key_Delete, S::SCK_DELETE}, {Qt::Key_Insert, S::SCK_INSERT},
    {Qt::Key_Escape, S::SCK_ESCAPE}, {Qt::Key_Backspace, S::SCK_BACK},
    {Qt::Key_Tab, S::SCK_TAB},       {Qt::Key_Backtab, S::SCK_TAB},
    {Qt::Key_Return, S::SCK_RETURN}, {Qt::Key_Enter, S::SCK_RETURN},
    {Qt::Key_Super_L, S::SCK_WIN},   {Qt::Key_Super_R, S::SCK_RWIN},
    {Qt::Key_Menu, S::SCK_MENU},
};

// The numeric keypad's +, - and /, which the engine widget only ever types as characters.
constexpr TKeyCode KeypadKeyCodes[] = {
    {Qt::Key_Plus, S::SCK_ADD},
    {Qt::Key_Minus, S::SCK_SUBTRACT},
    {Qt::Key_Slash, S::SCK_DIVIDE},
};

int EngineKey(int qtKey)
{
    for (const TKeyCode &code : EngineKeyCodes)
        if (code.QtKey == qtKey)
            return code.EngineKey;
    return qtKey < 0x80 ? qtKey : 0;
}

int KeypadKey(int qtKey)
{
    for (const TKeyCode &code : KeypadKeyCodes)
        if (code.QtKey == qtKey)
            return code.EngineKey;
    return 0;
}

// A modifier pressed on its own is left to the engine widget, which does nothing with it.
bool IsModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

const TSciKeyCommand *FindBinding(int key, int modifiers)
{
    for (const TSciKeyCommand &binding : KeyMap::KeyCommands)
        if (binding.Key == key && binding.Modifiers == modifiers)
            return &binding;
    return nullptr;
}

} // namespace

void InstallKeyMap(TScintilla &editor)
{
    editor.Send(S::SCI_CLEARALLCMDKEYS);
    for (const TSciKeyCommand &binding : KeyMap::KeyCommands)
        editor.Send(S::SCI_ASSIGNCMDKEY, binding.KeyDefinition(), binding.Command);
}

bool HandleEditorKey(TScintilla &editor, QKeyEvent *event)
{
    int modifiers = EngineModifiers(event->modifiers());
    // Pasting by key asks for the room first, as the Paste command does.
    if (const TSciKeyCommand *binding = FindBinding(EngineKey(event->key()), modifiers);
        binding && binding->Command == S::SCI_PASTE) {
        editor.Paste();
        event->accept();
        return true;
    }
    if (event->modifiers() & Qt::KeypadModifier) {
        const int key = KeypadKey(event->key());
        if (const TSciKeyCommand *binding = key ? FindBinding(key, modifiers) : nullptr) {
            editor.Send(static_cast<unsigned>(binding->Command));
            event->accept();
            return true;
        }
        // Not bound: a plain keypad + still types "+".
    }
    if ((modifiers & (S::SCMOD_CTRL | S::SCMOD_ALT | S::SCMOD_META)) &&
        !IsModifierKey(event->key())) {
        // A Ctrl, Alt or Meta chord the key map does not take runs nothing and types nothing:
        // not its letter (Alt+Q would type "q"), not a control character, and no scrolling by
        // the scroll area under the engine (Alt+Up). Menu titles and tab mnemonics are
        // shortcuts, which take their keys before the editor sees them.
        if (event->key() == Qt::Key_Backtab)
            modifiers |= S::SCMOD_SHIFT;
        if (!FindBinding(EngineKey(event->key()), modifiers)) {
            event->accept();
            return true;
        }
    }
    return false;
}
