// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application-wide settings of a start: name, title, desktop entry and window icon.
void ConfigureApplication();
