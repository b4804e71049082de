// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Mnemonic.h"

// Skips a marker and copies the character after it untested, so "&&" yields "&"; a final "&"
// stays.
QString StripMnemonic(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}
