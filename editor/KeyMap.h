// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QKeyEvent;
class TScintilla;

// Replaces the engine's key bindings with the editor's own key map.
void InstallKeyMap(TScintilla &editor);
// Keys the engine cannot take as they come (returns true when the key was dealt with here).
bool HandleEditorKey(TScintilla &editor, QKeyEvent *event);
