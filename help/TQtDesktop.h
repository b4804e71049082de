// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "help/Desktop.h"

// Opens files through the desktop's registered handlers; never through a command line.
class TQtDesktop : public IDesktop {
public:
    void OpenFile(const QString &path) override;
};
