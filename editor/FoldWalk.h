// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/TScintilla.h"

// Opens or closes the lines under a fold header. line is a cursor the walk moves on: it ends
// on the first line after the lines the walk covered. A walk given a header's level
// (level != -1) takes every line in its range as a header; nested walks read each line's own
// level.
void ExpandWalk(TScintilla &editor, sptr_t &line, bool doExpand, bool force, int visLevels,
                sptr_t level);

// Colours the whole document (unless it is coloured to its end already), then closes every
// top-level fold when the document's first fold is open, and otherwise opens them all. It
// leaves every fold flag, every line's visibility, the caret and the first line shown as the
// expand walk from each top-level header would, but changes visibility in runs of lines. The
// walk also marks as open the lines that are no headers among those it covers; the engine
// reads that flag only on headers, and a line that becomes a header is opened then (fold
// repair), so fold all leaves it alone.
void FoldAll(TScintilla &editor);
