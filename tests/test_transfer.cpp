// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's transfer: loading and saving through the editor and through the real window,
// bytes in equal bytes out whatever they are, every failure reported without damage to the
// file on disk, and hostile files that load, save back unchanged and survive the lexers.
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"
#include "editor/files/FileError.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using S = QsciScintillaBase;

namespace {

constexpr int Chunk = 524288;

std::unique_ptr<TScintilla> MakeEditor()
{
    auto editor = std::make_unique<TScintilla>();
    editor->SetStreamer(std::make_unique<TSciStreamDefault>());
    return editor;
}

QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EFileError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Runs action in a child process and returns its exit status (the child ends with 0 when action
// raised the expected file error, 1 when it did not, 2 on anything else).
int InChild(const std::function<void()> &action)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            action();
        } catch (const EFileError &) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The hash of the file's bytes as they are on disk now.
std::uint64_t HashOfFile(const QString &path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    std::uint64_t hash = 0;
    const bool read = fd >= 0 && HashOfOpenFile(fd, hash);
    if (fd >= 0)
        ::close(fd);
    if (!read)
        qFatal("cannot read %s back", qPrintable(path));
    return hash;
}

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
    while (line.size() < 5 * MiB)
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

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void RoundTripIsByteExact_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("two chunks and one byte") << RandomBytes(2 * Chunk + 1, 7);
        QTest::newRow("LF") << QByteArray("a\nb\n");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
        QTest::newRow("CR only") << QByteArray("a\rb\r");
        QTest::newRow("mixed, no final line end") << QByteArray("a\r\nb\nc\rd");
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF<?php echo 1; ?>\n");
        QTest::newRow("UTF-16LE BOM") << QByteArray("\xFF\xFE<\0?\0", 6);
        QTest::newRow("invalid UTF-8") << QByteArray("\xC3 \xFF\xFE \xC0\xAF end \xC3");
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\0", 7);
        // A four-byte sequence split by the chunk boundary.
        QByteArray split(Chunk - 2, 'x');
        split += "\xF0\x9F\x98\x80tail";
        QTest::newRow("sequence cut at chunk boundary") << split;
    }

    void RoundTripIsByteExact()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
        WriteFileBytes(in, bytes);
        auto editor = MakeEditor();
        int notified = 0;
        editor->OnModified = [&](QObject *, int, int type, const char *, int, int, int, int, int) {
            if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT))
                ++notified;
        };

        const TFileIdentity loaded = editor->LoadDocumentFile(in);

        QCOMPARE(notified, 0);
        QCOMPARE(editor->Text(), bytes);
        QCOMPARE(editor->Send(S::SCI_GETMODIFY), 0);
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(editor->Send(S::SCI_GETCURRENTPOS), 0);
        QCOMPARE(editor->Send(S::SCI_GETANCHOR), 0);
        QCOMPARE(editor->Send(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
        const TFileIdentity saved = editor->SaveDocumentFile(out);
        QCOMPARE(ReadFileBytes(out), bytes);
        QCOMPARE(editor->Send(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);

        // The hash taken while the bytes pass is the hash of the file as read back, on the way
        // in and on the way out, by either route of a save (a file with a second name is
        // written in place): the next save's question about another program's change rests
        // on it.
        QCOMPARE(loaded.Hash, HashOfFile(in));
        QCOMPARE(saved.Hash, HashOfFile(out));
        const QString second = dir.filePath("second.bin");
        QCOMPARE(::link(Native(out).constData(), Native(second).constData()), 0);
        const TFileIdentity inPlace = editor->SaveDocumentFile(out);
        QCOMPARE(ReadFileBytes(second), bytes);
        QCOMPARE(inPlace.Inode, saved.Inode);
        QCOMPARE(inPlace.Hash, HashOfFile(out));
    }

    void TypingAfterLoadIsUtf8WithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lf.txt");
        WriteFileBytes(path, "x\n");
        auto editor = MakeEditor();
        editor->LoadDocumentFile(path);
        editor->Send(S::SCI_DOCUMENTEND);
        TypeText(editor.get(), QString::fromUtf8("é"));
        QTest::keyClick(editor.get(), Qt::Key_Return);
        QCOMPARE(editor->Text(), QByteArray("x\n\xC3\xA9\r\n"));
        QVERIFY(editor->Send(S::SCI_GETMODIFY));
        editor->SaveDocumentFile(path);
        QCOMPARE(ReadFileBytes(path), QByteArray("x\n\xC3\xA9\r\n"));
        QCOMPARE(editor->Send(S::SCI_GETMODIFY), 0);
    }

    void LoadLeavesTheViewAsGoingToTheStartDoes()
    {
        // A shown editor scrolled right and down before the load: afterwards the caret and
        // the view are where SCI_GOTOPOS 0 puts them in an editor given the same bytes.
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.txt");
        QByteArray text;
        for (int line = 0; line < 200; ++line)
            text += QByteArray(300, 'w') + "\r\n";
        WriteFileBytes(path, text);
        auto loaded = MakeEditor();
        auto reference = MakeEditor();
        for (TScintilla *editor : {loaded.get(), reference.get()}) {
            editor->resize(300, 200);
            editor->show();
            editor->SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
            editor->Send(S::SCI_DOCUMENTEND);
            editor->Send(S::SCI_SETXOFFSET, 900);
        }
        loaded->Send(S::SCI_CLEARALL);
        loaded->LoadDocumentFile(path);
        reference->Send(S::SCI_CLEARALL);
        reference->SendText(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()), text.constData());
        reference->Send(S::SCI_GOTOPOS, 0);
        for (unsigned msg : {S::SCI_GETCURRENTPOS, S::SCI_GETANCHOR, S::SCI_GETFIRSTVISIBLELINE,
                             S::SCI_GETXOFFSET})
            QCOMPARE(loaded->Send(msg), reference->Send(msg));
        QCOMPARE(loaded->Send(S::SCI_GETXOFFSET), sptr_t{0});
    }

    // A load keeps no undo record of its own, yet what is typed after it is undone as usual,
    // and colouring the document afterwards leaves the editor's notifications as they were.
    void LoadLeavesNothingToUndoAndTypingUndoable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.php");
        const QByteArray bytes("<?php\n$a = 1;\n");
        WriteFileBytes(path, bytes);
        auto editor = MakeEditor();
        QTest::keyClicks(editor.get(), "typed before");
        editor->Send(S::SCI_CLEARALL);
        const sptr_t mask = editor->Send(S::SCI_GETMODEVENTMASK);

        editor->LoadDocumentFile(path);
        editor->SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(*editor));
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(editor->Send(S::SCI_GETUNDOCOLLECTION), 1);
        QCOMPARE(editor->Send(S::SCI_GETMODEVENTMASK), mask);
        QVERIFY(editor->Send(S::SCI_GETSTYLEAT, 1) != 0);

        editor->Send(S::SCI_DOCUMENTEND);
        TypeText(editor.get(), QStringLiteral("x"));
        QCOMPARE(editor->Text(), bytes + "x");
        editor->Undo();
        QCOMPARE(editor->Text(), bytes);
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(editor->Send(S::SCI_GETMODIFY), 0);

        // A load that fails leaves collection on as well.
        QVERIFY(!ErrorOf([&] { editor->LoadDocumentFile(dir.path()); }).isEmpty());
        QCOMPARE(editor->Send(S::SCI_GETUNDOCOLLECTION), 1);
    }

    void SaveKeepsUndoHistory()
    {
        QTemporaryDir dir;
        auto editor = MakeEditor();
        QTest::keyClicks(editor.get(), "abc");
        editor->SaveDocumentFile(dir.filePath("a.txt"));
        editor->Undo();
        QCOMPARE(editor->Text(), QByteArray());
        QVERIFY(editor->Send(S::SCI_GETMODIFY));
    }

    void SaveKeepsContractedFoldsAndStyling()
    {
        QTemporaryDir dir;
        auto editor = MakeEditor();
        editor->SendText(S::SCI_SETTEXT, 0, "head\nbody\nbody\n");
        editor->Send(S::SCI_SETFOLDLEVEL, 0, S::SC_FOLDLEVELBASE | S::SC_FOLDLEVELHEADERFLAG);
        editor->Send(S::SCI_SETFOLDLEVEL, 1, S::SC_FOLDLEVELBASE + 1);
        editor->Send(S::SCI_SETFOLDLEVEL, 2, S::SC_FOLDLEVELBASE + 1);
        editor->Send(S::SCI_TOGGLEFOLD, 0);
        QCOMPARE(editor->Send(S::SCI_GETFOLDEXPANDED, 0), 0);
        editor->SaveDocumentFile(dir.filePath("f.txt"));
        QCOMPARE(editor->Send(S::SCI_GETFOLDEXPANDED, 0), 0);
        QCOMPARE(editor->Send(S::SCI_GETLINEVISIBLE, 1), 0);
    }

    void OpenFailuresNameThePathAndReason()
    {
        QTemporaryDir dir;
        auto editor = MakeEditor();
        const QString missing = dir.filePath("missing.php");
        QCOMPARE(ErrorOf([&] { editor->LoadDocumentFile(missing); }),
                 QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
        QCOMPARE(ErrorOf([&] { editor->LoadDocumentFile(dir.path()); }),
                 QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
        QCOMPARE(editor->Send(S::SCI_GETMODEVENTMASK) & S::SC_MODEVENTMASKALL,
                 S::SC_MODEVENTMASKALL);
    }

    void FailedWriteKeepsOriginalAndRetryWritesSameBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        const QByteArray original = "original bytes\n";
        WriteFileBytes(path, original);
        auto editor = MakeEditor();
        const QByteArray content = RandomBytes(2 * Chunk + 17, 3);
        editor->Send(S::SCI_ADDTEXT, static_cast<uptr_t>(content.size()),
                     reinterpret_cast<sptr_t>(content.constData()));

        const int status = InChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{Chunk + 100, Chunk + 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                editor->SaveDocumentFile(path);
            } catch (const EFileError &e) {
                if (!QString::fromUtf8(e.what()).startsWith("Cannot write file \"" + path + "\". "))
                    _exit(3);
                throw;
            }
        });
        QCOMPARE(status, 0);
        QCOMPARE(ReadFileBytes(path), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});

        editor->SaveDocumentFile(path);
        QCOMPARE(ReadFileBytes(path), content);
    }

    // Hostile files through the real window: each one loads, saves back unchanged, takes one
    // typed character as exactly its UTF-8 bytes, and survives lexing, folding and the fold
    // walks.
    void HostileFileSurvives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "empty.php" << QByteArray();
        QTest::newRow("random, two chunks and one")
            << "random.php" << RandomBytes(2 * Chunk + 1, 11);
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
        QTest::newRow("mixed, no final line end")
            << "mixed.htm" << QByteArray("<p>\r\n</p>\n<b>\r</b>");
        QTest::newRow("5 MB line in script") << "script.html" << LongLine("<script>", "</script>");
        QTest::newRow("5 MB line in style") << "style.html" << LongLine("<style>", "</style>");
        QTest::newRow("binary PNG") << "image.php" << Png();
        QTest::newRow("unclosed php") << "open.php" << QByteArray("<html><?php if ($x) { echo \"");
        QTest::newRow("2000 nested braces") << "nested.php" << NestedBraces(2000);
        QTest::newRow("unbalanced braces")
            << "unbalanced.php" << QByteArray("<?php }}} {{{ ( ] ?>\n}{");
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

QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
