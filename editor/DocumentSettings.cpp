// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DocumentSettings.h"

#include <Qsci/qsciscintillabase.h>

using S = QsciScintillaBase;

// Order counts for the line ends: SCI_SETEOLMODE only governs breaks typed later, so
// SCI_CONVERTEOLS has to rewrite the existing ones.
const TSciDocumentSetting DocumentSettings[] = {
    // EOLStyle: a typed line break is CR LF; the lines already there follow.
    {S::SCI_SETEOLMODE, S::SC_EOL_CRLF, nullptr},
    {S::SCI_CONVERTEOLS, S::SC_EOL_CRLF, nullptr},
    {S::SCI_SETCODEPAGE, S::SC_CP_UTF8, nullptr},
    {S::SCI_SETTABWIDTH, DesignIndentation.TabWidth, nullptr},
    {S::SCI_SETINDENT, DesignIndentation.IndentWidth, nullptr},
    {S::SCI_SETUSETABS, 1, nullptr},
    {S::SCI_SETTABINDENTS, DesignIndentation.TabIndents, nullptr},
    {S::SCI_SETBACKSPACEUNINDENTS, DesignIndentation.BackSpaceUnIndents, nullptr},
    {S::SCI_SETWORDCHARS, 0, "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
};
// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const int DocumentSettingCount = sizeof(DocumentSettings) / sizeof(DocumentSettings[0]);
