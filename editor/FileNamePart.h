// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The name a path ends in, what the caption, the tab and the questions show.
QString FileNamePart(const QString &path);
