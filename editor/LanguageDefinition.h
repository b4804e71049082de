// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/FoldProperties.h"
#include "editor/SciColor.h"

#include <QString>

#include <optional>
#include <vector>

// One style of a language definition. A field left empty is not sent: the style keeps what
// SCI_STYLECLEARALL copied from the base style.
struct TSciStyle {
    int StyleNumber = 0;
    const char *Name = "";
    const char *FontName = ""; // empty: not set
    int FontSize = 0;          // 0 or less: not set
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::optional<TSciColor> ForeColor;
    std::optional<TSciColor> BackColor;
    int CharCase = 0; // CASE_MIXED
    bool Visible = true;
    bool Changeable = true;
    bool Hotspot = false;
    bool EOLFilled = false;
    int CharSet = -1; // -1: not set
};

// One keyword list: the words in stored order, duplicates kept.
struct TSciKeywords {
    int KeywordListNumber = 0;
    const char *Name = "";
    std::vector<const char *> Keywords;
};

// The names of the three language definitions, compared exactly wherever a language is chosen
// or remembered (the highlighter commands, the extension table, the tabs, Save As).
namespace LanguageName {
inline constexpr const char *Php = "PHP";
inline constexpr const char *Css = "CSS";
inline constexpr const char *Plain = "null";
} // namespace LanguageName

struct TSciLangItem {
    const char *Name;
    const char *Lexer;
    int NumStyleBits;
    std::vector<TSciStyle> Styles;
    std::vector<TSciKeywords> Keywords;
    // Lexer properties beyond the fold family, sent with every application of the language.
    std::vector<TSciProperty> Properties;
    // What Save As offers for a document never saved in this language: the extension added to
    // a name without one, and the pattern of the filter shown.
    const char *SaveExtension;
    const char *SaveFilterPattern;
};

// The language table, in its design order: "null", "CSS", "PHP".
const std::vector<TSciLangItem> &DesignLanguageList();
// The row named name, or null.
const TSciLangItem *FindLanguage(const QString &name);
