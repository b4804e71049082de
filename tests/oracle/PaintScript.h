// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QsciScintillaBase;

// A script of engine messages and pictures of the view, run the same way on the engine as it is
// (by a test) and on the engine before the long-line work (by reference_paint), so that the
// pictures can be compared pixel for pixel. One step a line:
//   M msg w l             a message with two numbers
//   T msg w length        a message whose second argument is the text of the next length bytes
//   P keylength length    SCI_SETPROPERTY: the next keylength bytes name it, then its value
//   G path                the view drawn into path (PNG)
// Returns the number of pictures taken, or -1 for a script it cannot read.
int RunPaintScript(QsciScintillaBase &engine, const QByteArray &script);

// The view shown on screen at the size the pictures take, its window exposed.
void ShowForPictures(QsciScintillaBase &engine);
