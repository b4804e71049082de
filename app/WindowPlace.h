// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Where a window of the given place goes on a screen whose free area is room: where it fits it
// stays; otherwise it moves as little as brings it inside, and what is still wider or taller
// than room is cut to room's width or height. An empty room leaves the place as it is.
QRect FitInside(const QRect &place, const QRect &room);
