// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program's pictures. One drawing serves both sizes: menus show it at 16 pixels and the
// toolbars at 24, so an index means the same picture wherever it appears.
// The drawings by the index the command table and the menus give them (app/pictures/NAME.svg).
namespace TPicture {
enum : int {
    Previous,
    Next,
    Copy,
    Cut,
    Book,
    New,
    Open,
    Paste,
    Print,
    Redo,
    Save,
    Undo,
    Highlighter
};
} // namespace TPicture
constexpr int PictureCount = TPicture::Highlighter + 1;
constexpr int SmallPictureSize = 16;
constexpr int LargePictureSize = 24;

QIcon Picture(int index);
// The program's window icon (48 and 256 pixels).
QIcon WindowIcon();
