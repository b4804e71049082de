// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/SciColor.h"

#include <optional>
#include <vector>

// One style of a language definition. A field left empty is not sent: the style keeps what
// SCI_STYLECLEARALL copied from the base style.
struct TSciStyle {
    int StyleNumber = 0;
    const char *Name = "";
    const char *FontName = "";  // empty: not set
    int FontSize = 0;           // 0 or less: not set
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::optional<TSciColor> ForeColor;
    std::optional<TSciColor> BackColor;
    int CharCase = 0;           // CASE_MIXED
    bool Visible = true;
    bool Changeable = true;
    bool Hotspot = false;
    bool EOLFilled = false;
    int CharSet = -1;           // -1: not set
};

// One keyword list: the words in stored order, duplicates kept.
struct TSciKeywords {
    int KeywordListNumber = 0;
    const char *Name = "";
    std::vector<const char *> Keywords;
};

struct TSciLangItem {
    const char *Name;
    const char *Lexer;
    int NumStyleBits;
    std::vector<TSciStyle> Styles;
    std::vector<TSciKeywords> Keywords;
};

// The language table, in its design order: "null", "CSS", "PHP".
const std::vector<TSciLangItem> &DesignLanguageList();
