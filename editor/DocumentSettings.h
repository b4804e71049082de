// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

inline constexpr int DesignTabWidth = 4;
inline constexpr int DesignIndentWidth = 4;
