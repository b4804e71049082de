// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstdint>

// One engine message that every engine document receives before it is shown.
struct TSciDocumentSetting {
    unsigned Message;
    uintptr_t WParam;
    const char *Text; // the argument of a string message, else null
};

// The settings that belong to each engine document, in the order they are sent.
extern const TSciDocumentSetting DocumentSettings[];
extern const int DocumentSettingCount;

// The indentation settings: part of every new document's settings, the editor's own at start
// (auto-indent, the guides in the view options), and applied again to the editor at every tab
// change. Written once here; each of those places reads them.
struct TIndentationSettings {
    bool KeepIndent;         // auto-indent keeps the previous line's indentation
    bool TabIndents;         // Tab in the indentation indents
    bool BackSpaceUnIndents; // Backspace in the indentation unindents
    bool IndentationGuides;  // guides shown
    int IndentWidth;
    int TabWidth;
};
inline constexpr TIndentationSettings DesignIndentation{true, true, true, true, 4, 4};

// The engine's form of the guides' switch: guides at the real indentation levels, or none.
constexpr int IndentationGuidesView(bool shown)
{
    return shown ? QsciScintillaBase::SC_IV_REAL : QsciScintillaBase::SC_IV_NONE;
}
