// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving through the editor: bytes in equal bytes out, and every failure reported
// without damage to the file on disk.
#include "TestSupport.h"

#include "editor/files/FileError.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using S = QsciScintillaBase;

namespace {

// Payload sizes are built from this value to exercise piecewise transfers: 2 * Chunk + 1 is
// 1048577 bytes, two full pieces and a single byte left over.
constexpr int Chunk = 524288;

// The streamer is moved in, so the editor takes it over and the caller holds nothing but the
// editor.
std::unique_ptr<TScintilla> MakeEditor()
{
    auto editor = std::make_unique<TScintilla>();
    editor->SetStreamer(std::make_unique<TSciStreamDefault>());
    return editor;
}

// An empty result means that no EFileError was thrown. Other exception types pass through and fail
// the calling test instead of being mistaken for a file error.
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
    // The child works on a copy of the parent's memory, so process limits, signal settings and
    // editor changes made by action never reach the parent.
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
        // _exit skips destructors and exit handlers. A normal exit path could let the child remove
        // the temporary directory that the parent is still using.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal maps above the ordinary codes, so SIGABRT (6) gives 106 and cannot pass for
    // the 0 of an expected error.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace

// QtTest runs the private slots in turn. The class has no fields: each test builds its own
// temporary directory and editor, so tests do not depend on their order.
class TestFileTransfer : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this first and then runs RoundTripIsByteExact once for each row, with the row's
    // value fetched by the column name "bytes".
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
        // The length is given because the literal contains NULs, at which the one-argument
        // constructor would stop and keep just three bytes.
        QTest::newRow("UTF-16LE BOM") << QByteArray("\xFF\xFE<\0?\0", 6);
        // Covers a lead byte without its continuation, bytes that never occur in UTF-8, an
        // overlong form and a sequence cut off by the end of the file.
        QTest::newRow("invalid UTF-8") << QByteArray("\xC3 \xFF\xFE \xC0\xAF end \xC3");
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\0", 7);
        // A four-byte sequence split by the chunk boundary.
        QByteArray split(Chunk - 2, 'x');
        // The sequence starts at offset Chunk - 2, so F0 9F end the first chunk and 98 80 begin
        // the second.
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
        // Installed before the load so that text changes made by loading would be counted. The
        // mask leaves out other events, such as styling.
        editor->OnModified = [&](QObject *, int, int type, const char *, int, int, int, int, int) {
            if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT))
                ++notified;
        };

        editor->LoadDocumentFile(in);

        QCOMPARE(notified, 0);
        QCOMPARE(editor->Text(), bytes);
        QCOMPARE(editor->Send(S::SCI_GETMODIFY), 0);
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(editor->Send(S::SCI_GETCURRENTPOS), 0);
        QCOMPARE(editor->Send(S::SCI_GETANCHOR), 0);
        // The code page stays UTF-8 for every row, even those whose bytes are UTF-16 or not valid
        // UTF-8; the bytes are kept, not converted.
        QCOMPARE(editor->Send(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
        editor->SaveDocumentFile(out);
        QCOMPARE(ReadFileBytes(out), bytes);
        QCOMPARE(editor->Send(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
    }

    void TypingAfterLoadIsUtf8WithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lf.txt");
        WriteFileBytes(path, "x\n");
        auto editor = MakeEditor();
        editor->LoadDocumentFile(path);
        // A load leaves the caret at 0, so without this the typed text would land before the "x".
        editor->Send(S::SCI_DOCUMENTEND);
        TypeText(editor.get(), QString::fromUtf8("é"));
        QTest::keyClick(editor.get(), Qt::Key_Return);
        // Return inserts CR LF although the loaded line ends in LF, and that existing LF is left
        // alone, so the result has mixed line ends.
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
        // 200 lines of 302 bytes are both taller and wider than the 300 by 200 widget, leaving
        // room to scroll in both directions.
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
        // Adding text leaves the caret after the last byte, hence the explicit move to 0 that
        // follows.
        reference->SendText(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()), text.constData());
        reference->Send(S::SCI_GOTOPOS, 0);
        for (unsigned msg : {S::SCI_GETCURRENTPOS, S::SCI_GETANCHOR, S::SCI_GETFIRSTVISIBLELINE,
                             S::SCI_GETXOFFSET})
            QCOMPARE(loaded->Send(msg), reference->Send(msg));
        // The comparison above would also hold if both views had stayed at 900, so the offset
        // itself is pinned to zero.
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
        // Typing and clearing create undo records beforehand, so the later check also shows that
        // the load discards older history.
        QTest::keyClicks(editor.get(), "typed before");
        editor->Send(S::SCI_CLEARALL);
        const sptr_t mask = editor->Send(S::SCI_GETMODEVENTMASK);

        editor->LoadDocumentFile(path);
        editor->SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(*editor));
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(editor->Send(S::SCI_GETUNDOCOLLECTION), 1);
        QCOMPARE(editor->Send(S::SCI_GETMODEVENTMASK), mask);
        // A non-zero style proves that colouring really ran; otherwise the undo and mask checks
        // would pass without testing anything.
        QVERIFY(editor->Send(S::SCI_GETSTYLEAT, 1) != 0);

        editor->Send(S::SCI_DOCUMENTEND);
        TypeText(editor.get(), QStringLiteral("x"));
        QCOMPARE(editor->Text(), bytes + "x");
        editor->Undo();
        QCOMPARE(editor->Text(), bytes);
        QCOMPARE(editor->Send(S::SCI_CANUNDO), 0);
        // Undoing the one typed character returns the document to the save point set by the load,
        // so it counts as unmodified again.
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
        // Consecutive typed characters merge into one undo step, so a single undo removes all of
        // "abc".
        editor->Undo();
        QCOMPARE(editor->Text(), QByteArray());
        // The save point stays at "abc", which is what the disk holds, so the now empty document
        // is modified.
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
        // Line visibility is stored apart from the header's expanded flag, so both are checked
        // after the save.
        QCOMPARE(editor->Send(S::SCI_GETLINEVISIBLE, 1), 0);
    }

    void OpenFailuresNameThePathAndReason()
    {
        QTemporaryDir dir;
        auto editor = MakeEditor();
        const QString missing = dir.filePath("missing.php");
        QCOMPARE(ErrorOf([&] { editor->LoadDocumentFile(missing); }),
                 QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
        // On Linux a directory can be opened for reading and fails only when read, yet the failure
        // must still be reported as one of opening.
        QCOMPARE(ErrorOf([&] { editor->LoadDocumentFile(dir.path()); }),
                 QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
        QCOMPARE(editor->Send(S::SCI_GETMODEVENTMASK) & S::SC_MODEVENTMASKALL,
                 S::SC_MODEVENTMASKALL);
    }

    void CreateFailuresChangeNothing()
    {
        QTemporaryDir dir;
        auto editor = MakeEditor();
        editor->SendText(S::SCI_SETTEXT, 0, "text");
        const QString inMissingDir = dir.filePath("no/such/dir/a.txt");
        QCOMPARE(ErrorOf([&] { editor->SaveDocumentFile(inMissingDir); }),
                 QStringLiteral("Cannot create file \"%1\". No such file or directory")
                     .arg(inMissingDir));
        const QString sub = dir.filePath("sub");
        QVERIFY(QDir().mkdir(sub));
        QCOMPARE(ErrorOf([&] { editor->SaveDocumentFile(sub); }),
                 QStringLiteral("Cannot create file \"%1\". Is a directory").arg(sub));
        QVERIFY(QFileInfo(sub).isDir());
        // Hidden entries are listed too, so a leftover temporary file with a dot name would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"sub"});
        // Neither failed save may set the save point, or the unsaved text would look saved.
        QVERIFY(editor->Send(S::SCI_GETMODIFY));
    }

    void FailedWriteKeepsOriginalAndRetryWritesSameBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        const QByteArray original = "original bytes\n";
        WriteFileBytes(path, original);
        auto editor = MakeEditor();
        const QByteArray content = RandomBytes(2 * Chunk + 17, 3);
        // The length is passed explicitly, so random content containing NUL bytes is inserted
        // whole.
        editor->Send(S::SCI_ADDTEXT, static_cast<uptr_t>(content.size()),
                     reinterpret_cast<sptr_t>(content.constData()));

        const int status = InChild([&] {
            // By default SIGXFSZ kills the process. Once ignored, the write beyond the limit fails
            // with an error code that can be turned into an exception.
            signal(SIGXFSZ, SIG_IGN);
            // The limit is 524388 bytes against 1048593 of content, so a full chunk fits and the
            // failure comes with part of the data already written.
            const rlimit limit{Chunk + 100, Chunk + 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                editor->SaveDocumentFile(path);
            } catch (const EFileError &e) {
                // Code 3 tells a wrong message apart from the codes InChild uses itself; a right
                // one is rethrown so that InChild turns it into 0.
                if (!QString::fromUtf8(e.what()).startsWith("Cannot write file \"" + path + "\". "))
                    _exit(3);
                throw;
            }
        });
        QCOMPARE(status, 0);
        QCOMPARE(ReadFileBytes(path), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});

        // The size limit ended with the child, so the same path can now take the whole content.
        editor->SaveDocumentFile(path);
        QCOMPARE(ReadFileBytes(path), content);
    }
};

// Supplies main() and the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestFileTransfer)
#include "test_filetransfer.moc"
