// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TScintilla;

// The XHTML 1.0 Strict document type declaration: one line, without a line end.
extern const char XhtmlStrictDoctype[];

// Inserts the declaration at the caret as one undoable edit. The caret stays in front of it,
// and a selection is left alone rather than replaced.
void InsertDoctype(TScintilla &editor);
