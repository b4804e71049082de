// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowPlace.h"

#include <algorithm>

QRect FitInside(const QRect &place, const QRect &room)
{
    if (room.isEmpty())
        return place;
    QRect fitted(place.topLeft(), QSize(std::min(place.width(), room.width()),
                                        std::min(place.height(), room.height())));
    // Moved first, keeping the size where the room allows; then the left and top edges win, so
    // that the title and the menu bar are on the screen.
    if (place.right() > room.right())
        fitted.moveLeft(std::max(room.left(), room.right() + 1 - place.width()));
    if (place.bottom() > room.bottom())
        fitted.moveTop(std::max(room.top(), room.bottom() + 1 - place.height()));
    if (fitted.left() < room.left())
        fitted.moveLeft(room.left());
    if (fitted.top() < room.top())
        fitted.moveTop(room.top());
    return fitted;
}
