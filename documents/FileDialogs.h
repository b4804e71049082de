// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

// The open and save dialogs as the program sets them up at start.
TFileDialog MakeOpenDialog();
TFileDialog MakeSaveDialog();
