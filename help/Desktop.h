// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Hands a file to the desktop, which opens it with its registered viewer.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual void OpenFile(const QString &path) = 0;
};
