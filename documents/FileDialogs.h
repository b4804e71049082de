// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

#include <optional>

// The open and save dialogs as the program sets them up at start.
TFileDialog MakeOpenDialog();
TFileDialog MakeSaveDialog();
// The 1-based index of the filter with pattern ("*.php"), or nothing where the dialogs offer
// no such filter.
std::optional<int> FilterIndexOf(const char *pattern);
// The index of "All Files", the last filter.
constexpr int AllFilesFilterIndex = 5;
