// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Pictures.h"

#include <QString>

#include <array>

namespace {

// In the order of their indexes.
const std::array<const char *, PictureCount> PictureFiles = {{
    "previous",    //  0 green button, arrow pointing left
    "next",        //  1 green button, arrow pointing right
    "copy",        //  2 two overlapping pages of text
    "cut",         //  3 open scissors with blue handles
    "book",        //  4 closed purple book
    "new",         //  5 blank page with a folded corner
    "open",        //  6 open folder with an arrow bending into it
    "paste",       //  7 clipboard with a page in front
    "print",       //  8 printer with a sheet of paper
    "redo",        //  9 blue arrow bending over to the right
    "save",        // 10 blue floppy disk
    "undo",        // 11 blue arrow bending over to the left
    "highlighter", // 12 window holding coloured squares with labels
}};

} // namespace

// The pictures live in the core library, which is static: its resources must be registered
// by hand, and from outside any namespace.
static void RegisterPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(Pictures);
        return true;
    }();
    (void)registered;
}

QIcon Picture(int index)
{
    RegisterPictures();
    if (index < 0 || index >= PictureCount)
        return {};
    return QIcon(QStringLiteral(":/pictures/%1.svg")
                     .arg(QLatin1String(PictureFiles[static_cast<size_t>(index)])));
}
