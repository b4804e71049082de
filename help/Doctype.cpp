// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/Doctype.h"

#include "editor/TScintilla.h"

// Joins two adjoining literals into one line, the space ending the first keeping the public and
// system identifiers apart, and inserts it at the caret.
const char XhtmlStrictDoctype[] = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

void InsertDoctype(TScintilla &editor)
{
    editor.InsertText(editor.CaretPosition(), QByteArray(XhtmlStrictDoctype));
}
