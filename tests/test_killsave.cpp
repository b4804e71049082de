// SPDX-License-Identifier: GPL-3.0-or-later
// Kills the program in the middle of saving a large file, again and again, and looks at what each
// kill left: the replace route must leave the old or the new bytes whole and nothing else in the
// folder. The in-place route (a hard-linked file) writes over the file's own bytes: there the
// file must be whole, or the copy of its old bytes beside it.
//
// The same executable is the program under test: "test_killsave victim FILE" opens FILE in the
// main window and saves it again and again, one character longer and shorter in turn, until it
// is killed.
// QUARN_KILLS (default 8) kills per route, QUARN_KILL_MB (default 50) the file's size.
#include "TestSupport.h"

#include "editor/TScintilla.h"

#include <QApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int Megabytes()
{
    return qEnvironmentVariableIntValue("QUARN_KILL_MB") > 0 ? qEnvironmentVariableIntValue("QUARN_KILL_MB") : 50;
}

// The old content: lines of pseudo-random letters, quick to make and to show.
QByteArray Content()
{
    const int size = Megabytes() * 1000 * 1000;
    QByteArray bytes(size, '\n');
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < size; ++k) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if (k % 80 != 79)
            bytes[k] = static_cast<char>('a' + state % 26);
    }
    return bytes;
}

int Victim(const QString &target)
{
    TWindowFixture f({target});
    TScintilla &editor = *f.W().sMain;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int k = 0;; ++k) {
        // The new bytes are the old ones behind one more: every byte moves, so a file that is
        // part old and part new never passes for either.
        if (k % 2 == 0)
            editor.Send(QsciScintillaBase::SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("+"));
        else
            editor.Send(QsciScintillaBase::SCI_DELETERANGE, 0, 1);
        f.W().aSaveExecute(nullptr);
        if (!f.Prompts.BoxesSeen.empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(f.Prompts.BoxesSeen.back().Text));
            return 3;
        }
    }
}

struct TOutcome {
    int Old = 0, New = 0, Damaged = 0, Lost = 0, CopyKept = 0, Stray = 0;
};

} // namespace

class TestKillSave : public QObject {
    Q_OBJECT
private:
    TOutcome KillDuringSaves(bool hardLinked)
    {
        const int kills = qEnvironmentVariableIntValue("QUARN_KILLS") > 0 ? qEnvironmentVariableIntValue("QUARN_KILLS") : 8;
        const QByteArray before = Content(), after = "+" + before;
        QTemporaryDir tmp;
        const QString path = tmp.filePath("dump.txt");
        const QStringList expected = hardLinked ? QStringList{"dump.txt", "link.txt"} : QStringList{"dump.txt"};
        QRandomGenerator rng(hardLinked ? 2 : 1);
        TOutcome outcome;
        for (int k = 0; k < kills; ++k) {
            WriteFileBytes(path, before); // rewrites the same file: a hard link stays one
            if (hardLinked && k == 0 &&
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(tmp.filePath("link.txt")).constData()) != 0)
                qFatal("cannot make the hard link");
            QProcess victim;
            victim.setProcessChannelMode(QProcess::SeparateChannels);
            victim.start(QCoreApplication::applicationFilePath(), {"victim", path});
            while (!victim.canReadLine() && victim.state() != QProcess::NotRunning)
                victim.waitForReadyRead(100);
            if (victim.readLine() != "ready\n")
                qFatal("the victim did not start: %s", victim.readAllStandardError().constData());
            QThread::msleep(rng.bounded(1000u));
            if (victim.state() != QProcess::Running)
                qFatal("the victim stopped by itself: %s", victim.readAllStandardError().constData());
            ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
            victim.waitForFinished(-1);

            const QByteArray now = ReadFileBytes(path);
            // In place, the copy of the old bytes beside the file is what a kill may leave.
            const QStringList copies = QDir(tmp.path()).entryList({".dump.txt.quarn-*"}, QDir::Files | QDir::Hidden);
            const QByteArray copy = copies.size() == 1 ? ReadFileBytes(tmp.filePath(copies[0])) : QByteArray();
            const bool copyWhole = copies.size() == 1 && (copy == before || copy == after);
            if (now == before)
                ++outcome.Old;
            else if (now == after)
                ++outcome.New;
            else
                ++outcome.Damaged;
            if (now != before && now != after && !copyWhole)
                ++outcome.Lost;
            if (copyWhole)
                ++outcome.CopyKept;
            const QStringList entries = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (entries != expected) {
                if (!(copyWhole && entries.size() == expected.size() + 1))
                    ++outcome.Stray;
                for (const QString &entry : entries)
                    if (!expected.contains(entry))
                        QFile::remove(tmp.filePath(entry));
            }
        }
        qInfo("%s: %d kills: old bytes whole %d, new bytes whole %d, damaged %d, copy of the old "
              "bytes kept %d, lost %d, stray files %d",
              hardLinked ? "in place (hard-linked)" : "replace (single link)", kills, outcome.Old,
              outcome.New, outcome.Damaged, outcome.CopyKept, outcome.Lost, outcome.Stray);
        return outcome;
    }

private slots:
    void ReplaceLeavesOldOrNewWholeAndNothingElse()
    {
        const TOutcome outcome = KillDuringSaves(false);
        QCOMPARE(outcome.Damaged, 0);
        QCOMPARE(outcome.Stray, 0);
    }

    // A kill in the middle of the overwrite leaves new bytes before old ones; the copy beside
    // the file then holds the old bytes whole. Nothing else is left.
    void InPlaceLeavesFileOrCopyWhole()
    {
        const TOutcome outcome = KillDuringSaves(true);
        QCOMPARE(outcome.Lost, 0);
        QCOMPARE(outcome.Stray, 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "victim") == 0)
        return Victim(QString::fromLocal8Bit(argv[2]));
    TestKillSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_killsave.moc"
