// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TScintilla;

// Gives the editor its design look: base style, caret, colours, margins, folding set-up,
// markers and view options, then installs the key map.
void ApplyAppearance(TScintilla &editor);
