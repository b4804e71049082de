// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The extension of a path: from the last "." after the last "/", ASCII lower-cased; empty when
// there is none.
QString PathExtension(const QString &path);
// The language chosen for a file opened from path.
QString LanguageForPath(const QString &path);
