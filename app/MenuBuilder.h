// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TfMain;

// The menu bar and the three toolbars, built from the tables in MenuBuilder.cpp out of the
// actions that CreateActions made.
void BuildMenuBar(TfMain &window);
void BuildToolbars(TfMain &window);
