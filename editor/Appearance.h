// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TScintilla;

// Gives the editor its design look: base style, caret, colours, margins, folding set-up,
// markers and view options. The key map is the editor's own (InstallKeyMap, after this).
void ApplyAppearance(TScintilla &editor);
