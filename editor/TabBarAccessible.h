// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TSciTabBar;

// The document tabs as assistive technology sees them. Qt's own accessible tab bar never marks
// the current tab "selected", so a screen reader could not tell which document is shown: the
// tab bar's interface here does, one child per tab, and the bar reports each change of the
// current tab.

// Makes TSciTabBar's accessible interface the one Qt hands out for it (once per program).
void InstallTabBarAccessible();
// Tells a listening screen reader that the current tab moved from previous to index (either may
// be -1): the two tabs' selected states, and the list's selection as a whole.
void ReportCurrentTab(TSciTabBar *tabBar, int previous, int index);
