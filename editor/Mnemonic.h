// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A caption without its mnemonic marker, as a screen reader reads it: "&1 a&&b.php" reads
// "1 a&b.php".
QString StripMnemonic(const QString &caption);
