// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "fold" family of lexer properties: folding on, for every construct the lexers know.
struct TSciProperty {
    const char *Key;
    const char *Value;
};

inline constexpr TSciProperty FoldProperties[] = {
    {"fold", "1"},
    {"fold.compact", "1"},
    {"fold.comment", "1"},
    {"fold.preprocessor", "1"},
    {"fold.at.else", "1"},
    {"fold.html", "1"},
    {"fold.html.preprocessor", "1"},
};
