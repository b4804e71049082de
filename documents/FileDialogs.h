// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

// The open and save dialogs as the program sets them up at start.
TFileDialog MakeOpenDialog();
TFileDialog MakeSaveDialog();
// The 1-based index of the filter with pattern ("*.php"); the first where none has it.
int FilterIndexOf(const char *pattern);
