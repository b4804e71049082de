// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded random walk of user operations through the real window, checking after every one
// that the open-files list and the tabs agree, the caption names the current document, and
// every file saved holds exactly the document's bytes.
//
// Longer runs: QUARN_SOAK_OPS=200000 [QUARN_SOAK_SEED=n] ./build/tests/test_soak
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

using S = QsciScintillaBase;

namespace {

// An unset variable and one that is not an integer both give the fallback: QUARN_SOAK_OPS=abc runs
// the default 1500 operations.
int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Drives one window through a walk drawn from the seed. Step picks an operation, queues answers
// for the dialogs it may raise and runs it; Check then compares the window's parts with each other
// and with the disk. They share FSaved, the file this step wrote, and the list of message boxes.
// Random choices all go through Pick, so adding or removing one draw changes the rest of the walk
// for a given seed.
class TSoak {
public:
    TSoak(quint32 seed, const QString &dir) : FRng(seed), FSeed(seed), FDir(dir)
    {
        // Mixes CR LF, LF and CR line ends, a NUL, a byte order mark, invalid UTF-8 and an empty
        // file. nul.html states its length, 3 + 1 + 4 + 1 = 9, because a plain literal would end
        // at the NUL.
        const QList<QPair<QString, QByteArray>> files = {
            {"page.php", "<?php\r\nfunction f($a) {\r\n\tif ($a) {\r\n\t\treturn [1, "
                         "2];\r\n\t}\r\n}\r\n?>\r\n<html><body>x</body></html>\r\n"},
            {"style.css", "a {\n\tcolor: red;\n}\n/* c */\n"},
            {"notes.txt", "plain\rtext\r"},
            {"nul.html", QByteArray("<p>\0</p>\xC3", 9)},
            {"bom.xml", "\xEF\xBB\xBF<x>\xFF\xFE</x>"},
            {"empty.inc", ""},
        };
        for (const auto &[name, bytes] : files) {
            WriteFileBytes(dir + "/" + name, bytes);
            FInputs << dir + "/" + name;
        }
        // Names Open must refuse at once, leaving every document as it was: a FIFO nobody
        // writes to, a device without end, a link to it, and a file too large for the engine
        // (sparse: it takes no disk).
        const QString fifo = dir + "/pipe.php";
        // A name joins FHostile only when it could be made. The length of that list sets the range
        // of the draw in "open", so a system where one is not made walks differently under the
        // same seed.
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
            FHostile << fifo;
        FHostile << QStringLiteral("/dev/zero");
        if (QFile::link(QStringLiteral("/dev/zero"), dir + "/zero.txt"))
            FHostile << dir + "/zero.txt";
        QFile huge(dir + "/huge.htm");
        if (huge.open(QIODevice::WriteOnly) && huge.resize(qint64(0x80000000)))
            FHostile << huge.fileName();
        huge.close();
        Restart();
    }

    void Run(int operations)
    {
        for (FOp = 0; FOp < operations; ++FOp) {
            Step();
            Check();
            // A failed QVERIFY2 returns from Step or Check alone, so the loop has to ask for the
            // failure and stop itself. FOp then still names the operation that failed.
            if (QTest::currentTestFailed())
                return;
        }
    }

    int VerifiedSaves() const { return FVerifiedSaves; }

    QString Where() const
    {
        return QStringLiteral("seed %1, operation %2 (%3)").arg(FSeed).arg(FOp).arg(FLast);
    }

private:
    TfMain &W() { return FFixture->W(); }
    int Pick(int n) { return static_cast<int>(FRng.bounded(n)); }

    void Restart()
    {
        // The new fixture is complete before the assignment destroys the old one, so for a moment
        // both exist.
        FFixture = std::make_unique<TWindowFixture>();
        W().resize(700, 500);
        W().show();
    }

    TMsgAnswer RandomAnswer()
    {
        const TMsgAnswer answers[] = {TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Other};
        return answers[Pick(3)];
    }

    std::optional<QString> RandomSavePath()
    {
        // One time in five the dialog is cancelled, which nullopt stands for. The other paths
        // share four names, so later saves keep meeting files that exist already.
        if (Pick(5) == 0)
            return std::nullopt;
        const char *names[] = {"a.php", "b.css", "c.txt", "d"};
        return FDir + "/out-" + names[Pick(4)];
    }

    // The saved files of this run and their bytes.
    QMap<QString, QByteArray> OtherFiles() const
    {
        QMap<QString, QByteArray> files;
        // The keys are built like the paths in RandomSavePath, so that a document's FileName can
        // be looked up as a key.
        for (const QString &name : QDir(FDir).entryList({"out-*"}, QDir::Files))
            files.insert(FDir + "/" + name, ReadFileBytes(FDir + "/" + name));
        return files;
    }

    void Step()
    {
        TfMain &w = W();
        TScintilla *ed = w.sMain;
        TFakePrompts &prompts = FFixture->Prompts;
        // Answers the last operation did not use would otherwise be given to this one, and an old
        // FSaved would make Check compare a file that this step did not write.
        prompts.FileAnswers.clear();
        prompts.BoxAnswers.clear();
        FSaved.clear();
        const int op = Pick(17);
        switch (op) {
        case 0:
        case 1:
        case 2: {
            static const QString alphabet = QString::fromUtf8("ab ({[\"']}) é\t;<>$x");
            QString text;
            for (int i = Pick(6) + 1; i > 0; --i)
                text += alphabet[Pick(static_cast<int>(alphabet.size()))];
            FLast = "type";
            TypeText(ed, text);
            break;
        }
        case 3:
            FLast = "enter";
            QTest::keyClick(ed, Qt::Key_Return);
            break;
        case 4:
            FLast = "delete";
            QTest::keyClick(ed, Pick(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            break;
        case 5:
            FLast = "move";
            // The + 1 makes the end of the text a possible target and keeps the range at 1 for an
            // empty document.
            ed->Send(S::SCI_GOTOPOS,
                     static_cast<uptr_t>(Pick(static_cast<int>(ed->TextLength()) + 1)));
            break;
        case 6:
            FLast = "undo/redo";
            Pick(2) ? w.aUndoExecute(nullptr) : w.aRedoExecute(nullptr);
            break;
        case 7:
            FLast = "new";
            // New and open stop at eight tabs; at the limit the step does nothing and is still
            // checked.
            if (w.sdtMain->Count() < 8)
                w.aNewExecute(nullptr);
            break;
        case 8:
            FLast = "open";
            if (w.sdtMain->Count() < 8) {
                // With six inputs and four hostile names the draw is 0 to 10: 0 cancels, 1 to 6
                // take FInputs[0] to [5], 7 to 10 take FHostile[0] to [3].
                const int choice = Pick(static_cast<int>(FInputs.size() + FHostile.size()) + 1);
                if (choice >= 1 + FInputs.size()) {
                    const QString hostile = FHostile[choice - 1 - FInputs.size()];
                    FLast = "open " + hostile;
                    const int before = w.sdtMain->Count();
                    const QByteArray text = ed->Text();
                    prompts.FileAnswers.push_back(hostile);
                    w.aOpenExecute(nullptr);
                    QVERIFY2(prompts.BoxesSeen.size() == 1 &&
                                 prompts.BoxesSeen[0].Text.startsWith(
                                     QStringLiteral("Cannot open file \"%1\". ").arg(hostile)),
                             qPrintable(Where()));
                    QVERIFY2(w.sdtMain->Count() == before && ed->Text() == text,
                             qPrintable(Where()));
                    break;
                }
                prompts.FileAnswers.push_back(choice ? std::optional<QString>(FInputs[choice - 1])
                                                     : std::nullopt);
                w.aOpenExecute(nullptr);
            }
            break;
        case 9:
        case 10: {
            // Replacing another file asks; an answer other than Yes returns to the dialog,
            // which is cancelled the second time.
            const bool saveAs = op == 10;
            FLast = saveAs ? "save as" : "save";
            prompts.FileAnswers = {RandomSavePath(), std::nullopt};
            prompts.BoxAnswers = {RandomAnswer()};
            const QMap<QString, QByteArray> before = OtherFiles();
            const QString oldName = w.Documents().Current().FileName;
            // A save under the same name leaves the name as it was, so the file's time has to show
            // that it was written.
            const QDateTime oldTime = QFileInfo(oldName).lastModified();
            saveAs ? w.aSaveAsExecute(nullptr) : w.aSaveExecute(nullptr);
            // Saved: the document names a file written just now.
            const oFile &now = w.Documents().Current();
            // A cancelled "save as" of an unmodified, named document also ends with both flags
            // false; the unchanged name and time keep it from counting as a save.
            if (!now.Modified && !now.IsUntitled &&
                (now.FileName != oldName || QFileInfo(now.FileName).lastModified() != oldTime))
                FSaved = now.FileName;
            // Every file but the one the document now names is as it was.
            QMap<QString, QByteArray> after = OtherFiles();
            // Dropped from both maps because the save may have created the file or replaced its
            // bytes. When the name is not a key, remove does nothing and the whole maps have to
            // match.
            after.remove(now.FileName);
            QMap<QString, QByteArray> expected = before;
            expected.remove(now.FileName);
            QVERIFY2(after == expected, qPrintable(Where() + ": another file changed"));
            break;
        }
        case 11:
            FLast = "close";
            prompts.BoxAnswers = {RandomAnswer(), RandomAnswer()};
            prompts.FileAnswers = {RandomSavePath(), std::nullopt};
            // FSaved stays empty here and in "exit", so files written while closing get no byte
            // comparison in Check.
            w.aCloseExecute(nullptr);
            break;
        case 12:
            FLast = "previous/next";
            Pick(2) ? w.aPreviousExecute(nullptr) : w.aNextExecute(nullptr);
            break;
        case 13:
            FLast = "highlighter";
            switch (Pick(3)) {
            case 0:
                w.aHighlightPHPExecute(nullptr);
                break;
            case 1:
                w.aHighlightCSSExecute(nullptr);
                break;
            default:
                w.aHighlightNoneExecute(nullptr);
                break;
            }
            break;
        case 14: {
            FLast = "fold click";
            const int lines = static_cast<int>(ed->Send(S::SCI_GETLINECOUNT));
            const int pos = static_cast<int>(
                ed->Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(Pick(lines))));
            const int modifiers[] = {0, S::SCMOD_SHIFT, S::SCMOD_CTRL,
                                     S::SCMOD_SHIFT | S::SCMOD_CTRL};
            ed->Behaviours().MarginClick(pos, modifiers[Pick(4)], 2);
            break;
        }
        case 16:
            FLast = "doctype";
            w.TBXItem36Click(nullptr);
            break;
        case 15:
            FLast = "exit";
            if (Pick(4) == 0) {
                for (int i = 0; i < 10; ++i) {
                    prompts.BoxAnswers.push_back(RandomAnswer());
                    prompts.FileAnswers.push_back(RandomSavePath());
                }
                w.aExitExecute(nullptr);
                // Still visible means the exit did not go through, and the walk goes on in the
                // same window. After Restart, w, ed and prompts refer to a destroyed fixture, so
                // nothing below may use them; Check fetches the window anew.
                if (!w.isVisible())
                    Restart();
            }
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("no operation %1").arg(op)));
        }
    }

    void Check()
    {
        TfMain &w = W();
        const QString where = Where();
        const int count = w.OpenFiles().Count();
        QVERIFY2(count == w.sdtMain->Count() && count == w.sdtMain->TabBar()->count(),
                 qPrintable(where));
        QVERIFY2(count >= 1, qPrintable(where));
        // The tab's index is used on the open-files list, which works only while both keep the
        // same order; a swapped pair can show up here as a wrong caption.
        const oFile &current = w.OpenFiles()[w.sdtMain->CurrentIndex()];
        QVERIFY2(w.windowTitle() == FileNamePart(current.FileName) + " - quarn",
                 qPrintable(where + ": caption " + w.windowTitle()));
        // Only a failed save (an error box) may leave the saved file behind the document.
        const bool failed = !FFixture->Prompts.BoxesSeen.empty() &&
                            FFixture->Prompts.BoxesSeen.back().Title == QLatin1String("Error");
        if (!FSaved.isEmpty() && !failed && QFileInfo::exists(FSaved) &&
            current.FileName == FSaved && !current.Modified) {
            QVERIFY2(ReadFileBytes(FSaved) == w.sMain->Text(),
                     qPrintable(where + ": saved bytes differ"));
            ++FVerifiedSaves;
        }
        // Has to come after the test for "Error" above and before the next step, where a refused
        // open expects exactly one box in the list.
        FFixture->Prompts.BoxesSeen.clear();
    }

    QRandomGenerator FRng;
    quint32 FSeed;
    QString FDir;
    QStringList FInputs;
    QStringList FHostile;
    std::unique_ptr<TWindowFixture> FFixture;
    QString FSaved;
    QString FLast;
    int FOp = 0;
    int FVerifiedSaves = 0;
};

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void RandomOperationsKeepTheInvariants_data()
    {
        QTest::addColumn<quint32>("seed");
        // A set seed gives one row and, with fixed at 0, the loop below adds none; otherwise the
        // seeds are 1, 2 and 3. A set value that is no number runs seed 1.
        const int fixed = qEnvironmentVariableIsSet("QUARN_SOAK_SEED") ? 0 : 3;
        if (fixed == 0)
            QTest::newRow("given seed") << quint32(EnvInt("QUARN_SOAK_SEED", 1));
        for (quint32 seed = 1; seed <= quint32(fixed); ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }

    void RandomOperationsKeepTheInvariants()
    {
        QFETCH(quint32, seed);
        // Declared before soak so that the window is destroyed before its directory is removed.
        QTemporaryDir dir;
        TSoak soak(seed, dir.path());
        const int operations = EnvInt("QUARN_SOAK_OPS", 1500);
        soak.Run(operations);
        qInfo("seed %u: %d operations, %d saves compared byte for byte", seed, operations,
              soak.VerifiedSaves());
        // A walk that compared no file proves nothing about saving and fails here; so does
        // QUARN_SOAK_OPS=0. This line is also reached when Run stopped early.
        QVERIFY(soak.VerifiedSaves() > 0);
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
