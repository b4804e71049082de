// SPDX-License-Identifier: GPL-3.0-or-later
// The engine before its long-line patch, whole (widget, view, document, lexers), in a process of its
// own: runs a paint script (see PaintScript.h) and writes the pictures it asks for.
//
//   reference_paint SCRIPT
#include "tests/oracle/PaintScript.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_paint SCRIPT\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QsciScintillaBase engine;
    ShowForPictures(engine);
    return RunPaintScript(engine, file.readAll()) < 0 ? 1 : 0;
}
