// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files through the real window: each one loads, saves back unchanged, takes one typed
// character as exactly its UTF-8 bytes, and survives lexing, folding and the fold walks.
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

using S = QsciScintillaBase;

namespace {

constexpr int Chunk = 524288;

QByteArray Png()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 5, (x ^ y) * 3, 255 - x));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray LongLine(const QByteArray &open, const QByteArray &close)
{
    QByteArray line = "<html>\r\n" + open;
    const QByteArray piece = "var a = {b: [1, 2, \"three\"], c: 'four'}; /* x */ ";
    while (line.size() < 5 * 1024 * 1024)
        line += piece;
    return line + close + "\r\n</html>\r\n";
}

QByteArray NestedBraces(int depth)
{
    QByteArray text = "<?php\n";
    for (int i = 0; i < depth; ++i)
        text += "if ($a) {\n";
    text += "echo 1;\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    return text + "?>\n";
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void HostileFileSurvives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "empty.php" << QByteArray();
        QTest::newRow("random, two chunks and one") << "random.php" << RandomBytes(2 * Chunk + 1, 11);
        QTest::newRow("lone C3") << "lone.php" << QByteArray("a\xC3");
        QTest::newRow("FF FE") << "fffe.html" << QByteArray("\xFF\xFE<p>");
        QTest::newRow("overlong") << "overlong.css" << QByteArray("a { b: \xC0\xAF; }");
        QByteArray cut(Chunk - 1, 'x');
        cut += "\xF0\x9F\x98\x80";
        QTest::newRow("4-byte cut at chunk boundary") << "cut.php" << cut;
        QTest::newRow("NUL in middle and end") << "nul.php" << QByteArray("<?php \0 ?>\0", 11);
        QTest::newRow("UTF-8 BOM") << "bom.php" << QByteArray("\xEF\xBB\xBF<?php ?>");
        QTest::newRow("UTF-16LE BOM") << "bom16.xml" << QByteArray("\xFF\xFE<\0x\0>\0", 8);
        QTest::newRow("CR only") << "cr.css" << QByteArray("a {\rb: c;\r}\r");
        QTest::newRow("LF only") << "lf.php" << QByteArray("<?php\nif (1) {\n}\n");
        QTest::newRow("mixed, no final line end") << "mixed.htm" << QByteArray("<p>\r\n</p>\n<b>\r</b>");
        QTest::newRow("5 MB line in script") << "script.html" << LongLine("<script>", "</script>");
        QTest::newRow("5 MB line in style") << "style.html" << LongLine("<style>", "</style>");
        QTest::newRow("binary PNG") << "image.php" << Png();
        QTest::newRow("unclosed php") << "open.php" << QByteArray("<html><?php if ($x) { echo \"");
        QTest::newRow("2000 nested braces") << "nested.php" << NestedBraces(2000);
        QTest::newRow("unbalanced braces") << "unbalanced.php" << QByteArray("<?php }}} {{{ ( ] ?>\n}{");
        // The lexer once coloured backwards here: a "<%" block inside a script string, closed,
        // then "<!" on the next line (found in random bytes, and reduced by hand).
        QTest::newRow("binary with <% in a script string")
            << "binary.php" << RandomBytes(64298, 7).mid(27776);
        QTest::newRow("<% in a string of an open <% block")
            << "aspnest.php" << QByteArray("<% '<% %>\n<!x");
        QTest::newRow("<% in a script string")
            << "aspscript.php" << QByteArray("<script>'<% %>\n<!x");
        // "src" after "<?" once made a block without a language (found by the lexer fuzzer).
        QTest::newRow("<?=$src?> then a doctype")
            << "src.php" << QByteArray("<?=$src?>\n<!DOCTYPE html>\n");
        // An entity left open by "<" coloured that "<" before "<!" came (found by the fuzzer).
        QTest::newRow("open entity then a comment")
            << "entity.php" << QByteArray("<p>&ab<!-- c -->\n");
        // A "%" coloured already when a letter follows it in SGML text (the fuzzer's input).
        QTest::newRow("SGML % then a letter")
            << "sgml-percent.php" << ReadFileBytes(QFINDTESTDATA("fixtures/sgml-percent.php"));
        // "<!" and "<?" at the very end make the lexer look at characters past the end.
        QTest::newRow("<! at the end") << "sgml.php" << QByteArray(5000, 'a') + "<!";
        QTest::newRow("<? at the end") << "pi.php" << QByteArray(5000, 'a') + "<?";
    }

    void HostileFileSurvives()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        WriteFileBytes(path, bytes);
        TWindowFixture f;
        TfMain &w = f.W();
        TScintilla *ed = w.sMain;

        w.FileCommands().OpenDocument(path);
        QVERIFY(f.Prompts.BoxesSeen.empty());
        QCOMPARE(ed->Text(), bytes);

        // Folding and the fold walks finish, and change nothing in the text.
        const int lines = static_cast<int>(ed->Send(S::SCI_GETLINECOUNT));
        ed->Behaviours().MarginClick(0, S::SCMOD_CTRL | S::SCMOD_SHIFT, 2);
        ed->Behaviours().MarginClick(0, S::SCMOD_CTRL | S::SCMOD_SHIFT, 2);
        for (int line = 0; line < std::min(lines, 50); ++line) {
            const sptr_t pos = ed->Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            ed->Behaviours().MarginClick(static_cast<int>(pos), S::SCMOD_CTRL, 2);
            ed->Behaviours().MarginClick(static_cast<int>(pos), S::SCMOD_SHIFT, 2);
            ed->Behaviours().MarginClick(static_cast<int>(pos), 0, 2);
        }
        QVERIFY(!w.OpenFiles()[0].Modified);

        w.aSaveExecute(nullptr);
        QVERIFY(f.Prompts.BoxesSeen.empty());
        QCOMPARE(ReadFileBytes(path), bytes);

        // One typed character adds exactly its UTF-8 bytes, at the end of the file.
        ed->Send(S::SCI_DOCUMENTEND);
        TypeText(ed, QString::fromUtf8("ß"));
        QVERIFY(w.OpenFiles()[0].Modified);
        w.aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(path), bytes + "\xC3\x9F");
    }
};

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
