#pragma once

#include "documents/Prompts.h"

// The open and save dialogs as the program sets them up at start.
TFileDialog MakeOpenDialog();
TFileDialog MakeSaveDialog();
