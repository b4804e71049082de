// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/oracle/PaintScript.h"

#include <Qsci/qsciscintillabase.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWindow>

namespace {

// Reads the next line of the script, without its line end.
bool NextLine(const QByteArray &script, qsizetype &at, QByteArray &line)
{
    if (at >= script.size())
        return false;
    qsizetype end = script.indexOf('\n', at);
    if (end < 0)
        end = script.size();
    line = script.mid(at, end - at);
    // Steps over the line end. After a last line without one this is size + 1, which the >= test
    // above takes as the end.
    at = end + 1;
    return true;
}

} // namespace

void ShowForPictures(QsciScintillaBase &engine)
{
    engine.resize(640, 320);
    engine.show();
    QElapsedTimer waited;
    waited.start();
    // Gives up after five seconds without reporting it, so the caller goes on even if the window
    // was never exposed.
    while (!(engine.windowHandle() && engine.windowHandle()->isExposed()) &&
           waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Returns the number of pictures saved, or -1 at the first line it can't read or picture it can't
// save; what was sent before that stays applied to the engine.
int RunPaintScript(QsciScintillaBase &engine, const QByteArray &script)
{
    int pictures = 0;
    qsizetype at = 0;
    QByteArray line;
    while (NextLine(script, at, line)) {
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray &kind = fields.value(0);
        if (kind == "M" && fields.size() == 4) {
            engine.SendScintilla(fields[1].toUInt(), fields[2].toULong(), fields[3].toLong());
        } else if (kind == "T" && fields.size() == 4) {
            // The text follows its header line and is taken by length, so it may hold line ends
            // itself. With length 5 and at = 20 it is bytes 20 to 24, and at becomes 26, past the
            // line end after it.
            const qsizetype length = fields[3].toLongLong();
            const QByteArray text = script.mid(at, length);
            at += length + 1;
            engine.SendScintilla(fields[1].toUInt(), fields[2].toULong(), text.constData());
        } else if (kind == "P" && fields.size() == 3) {
            const qsizetype keyLength = fields[1].toLongLong(), length = fields[2].toLongLong();
            const QByteArray key = script.mid(at, keyLength);
            // Key and value stand together with nothing between them: lengths 4 and 1 split
            // "fold1" into "fold" and "1".
            const QByteArray value = script.mid(at + keyLength, length);
            at += keyLength + length + 1;
            engine.SendScintilla(QsciScintillaBase::SCI_SETPROPERTY, key.constData(),
                                 value.constData());
        } else if (kind == "G" && fields.size() == 2) {
            // A path with a space in it would split into more fields and fail the size test above.
            if (!engine.viewport()->grab().toImage().save(QString::fromLocal8Bit(fields[1]), "PNG"))
                return -1;
            ++pictures;
        } else if (!line.isEmpty()) {
            // An unknown kind or a wrong number of fields ends the run; empty lines are skipped.
            return -1;
        }
    }
    return pictures;
}
