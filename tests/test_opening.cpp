// SPDX-License-Identifier: GPL-3.0-or-later
// What opening refuses, through the real commands: anything but a regular file, at once; a
// file too large for the engine, before a byte is read; and a file (or a paste) that does not
// fit in memory, with an error box after which the program goes on with its documents intact.
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a macro of its own, clang through __has_feature. Either
// way QUARN_ASAN drops the fork and memory-limit helpers and turns the two out-of-memory tests
// into skips.
#define QUARN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The question stands in an #if of its own because a compiler without __has_feature could not
// parse the call, even behind a defined() on the same line.
#define QUARN_ASAN 1
#endif
#endif

using S = QsciScintillaBase;

namespace {

// Compared with the whole text of the box, so a change of wording in the program has to be made
// here too.
QString NotRegular(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path);
}

// 2147483646 is 0x7FFFFFFF less 1: the smallest size the tests expect to be refused, 2147483647,
// is exactly one byte above it.
QString TooLarge(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\". The file is too large: this editor takes "
                          "files below 2 GiB (at most 2147483646 bytes).")
        .arg(path);
}

// The hostile kinds of name: made in dir, each a name the program may be given.
QString MakeHostile(const QString &kind, const QTemporaryDir &dir)
{
    if (kind == QLatin1String("fifo")) {
        // With no writer at the other end, a plain blocking open for reading would wait here for
        // ever; the alarm set in init() ends such a wait.
        QString path = dir.filePath("p.php");
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return {};
        return path;
    }
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("link to device")) {
        const QString path = dir.filePath("zero.php");
        return QFile::link("/dev/zero", path) ? path : QString();
    }
    // An unknown kind gives an empty path, as a failed mkfifo or link does, and the caller's check
    // for an empty path turns each of them into a test failure.
    return {};
}

// Makes a file of the given length without writing any data. QVERIFY returns from this helper
// alone: after a failure the calling test still runs on, with the failure recorded.
void MakeSparse(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // The result is kept rather than checked at once, so that the descriptor is closed before
    // QVERIFY can return.
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    QVERIFY(sized);
}

// The peak of resident memory so far, which Linux gives in KiB. It never falls, so the difference
// of two calls shows only growth beyond the earlier peak.
long MaxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

#ifndef QUARN_ASAN
// Runs check in a child process and returns its exit code (100 and up: it did not exit).
int InChild(const std::function<int()> &check)
{
    // The child starts as a copy of this process, application object included, and a limit it sets
    // ends with it. It leaves by _exit, so the parent's objects are not destroyed twice: a
    // temporary folder made before the fork is still there afterwards.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(check());
    int status = 0;
    waitpid(pid, &status, 0);
    // A check that returns 3 gives 3; a child ended by signal 6 (SIGABRT) gives 106, so a crash
    // cannot pass for one of the small codes the checks return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The address space the process uses now, in bytes.
rlim_t AddressSpaceInUse()
{
    QFile statm("/proc/self/statm");
    // With 0 from here, a caller's limit would be its headroom alone.
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The first field of statm is the total virtual size in pages, the quantity RLIMIT_AS bounds:
    // 50000 pages of 4096 bytes make 204800000 bytes.
    const long pages = statm.readAll().split(' ').value(0).toLong();
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}
#endif

} // namespace

// Each test drives a real window through TWindowFixture, queues the answers its file dialogs will
// take, then checks the boxes shown, the tabs, the text and the bytes on disk. Tests that lower
// the memory limit do so in a forked child, so the limit cannot reach the tests after them.
class TestOpening : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A test that blocks on an open fails here within seconds, not at CTest's time-out.
        alarm(60);
    }
    // Qt Test calls init() and cleanup() around every data row, so each row has 60 seconds of its
    // own and no alarm is left pending after the last.
    void cleanup() { alarm(0); }

    void OnlyRegularFilesOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO without a writer") << "fifo";
        QTest::newRow("character device") << "device";
        QTest::newRow("link to a character device") << "link to device";
    }
    void OnlyRegularFilesOpen()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = MakeHostile(kind, dir);
        QVERIFY(!path.isEmpty());

        {
            // As the start-up argument: the error box, then the window with its empty tab.
            TWindowFixture f({path});
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
            QCOMPARE(f.Prompts.BoxesSeen[0].Title, QStringLiteral("Error"));
            QCOMPARE(f.Prompts.BoxesSeen[0].Text, NotRegular(path));
            QCOMPARE(f.W().sdtMain->Count(), 1);
            QCOMPARE(f.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
            QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
            // A further tab shows that commands still work after the refusal.
            f.W().aNewExecute(nullptr);
            QCOMPARE(f.W().sdtMain->Count(), 2);
        }

        // Through Open, with an edited document beside it: that one stays as it was.
        const QString page = dir.filePath("page.php");
        WriteFileBytes(page, "<p>kept</p>");
        TWindowFixture f;
        TfMain &w = f.W();
        w.FileCommands().OpenDocument(page);
        QTest::keyClicks(w.sMain, "x");
        // The answer must be queued before the command runs, since the command asks for the file
        // name while it executes.
        f.Prompts.FileAnswers.push_back(path);
        w.aOpenExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen[0].Text, NotRegular(path));
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.OpenFiles().Count(), 1);
        QCOMPARE(w.sMain->Text(), QByteArray("x<p>kept</p>"));
        QVERIFY(w.OpenFiles()[0].Modified);
        QCOMPARE(w.windowTitle(), QStringLiteral("page.php - quarn"));
        // Saving without another prompt shows that the refused open did not detach the edited
        // document from its file.
        w.aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(page), QByteArray("x<p>kept</p>"));
    }

    // A size of 0 from stat does not prove a file empty: files in /proc are made up as they are
    // read. The first three checks make sure this one is of that kind before the load is judged.
    void ProcFilesOfSizeZeroStillLoad()
    {
        struct stat st = {};
        QCOMPARE(::stat("/proc/self/status", &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_size, off_t{0});
        TWindowFixture f({QStringLiteral("/proc/self/status")});
        QVERIFY(f.Prompts.BoxesSeen.empty());
        QVERIFY(f.W().sMain->Text().startsWith("Name:"));
        QVERIFY(!f.W().OpenFiles()[0].Modified);
    }

    void FilesOfTwoGiBAndMoreAreRefusedBeforeAnyRead_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("2 GiB less 1 byte: the engine needs one more") << qint64(0x7FFFFFFF);
        QTest::newRow("2 GiB") << qint64(0x80000000);
        // The qint64 comes first so that the product is worked out in 64 bits; 3221225472 would
        // overflow an int.
        QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024;
        // 64 GiB is 2 to the power 36, whose low 32 bits are all zero: a size cut to 32 bits would
        // look like an empty file.
        QTest::newRow("64 GiB") << qint64(64) * 1024 * 1024 * 1024;
    }
    void FilesOfTwoGiBAndMoreAreRefusedBeforeAnyRead()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString big = dir.filePath("big.txt");
        MakeSparse(big, size);
        const QString page = dir.filePath("page.css");
        WriteFileBytes(page, "a {}");
        TWindowFixture f;
        TfMain &w = f.W();
        w.FileCommands().OpenDocument(page);

        // Whatever the engine is asked while the file is refused; no sizing, no text.
        std::vector<unsigned> sent;
        // Set only after the page is loaded, so that its own sizing and text are not recorded.
        w.sMain->Recorder = [&sent](unsigned msg, uptr_t, sptr_t, const char *) {
            sent.push_back(msg);
        };
        const long residentBefore = MaxResidentKiB();
        f.Prompts.FileAnswers.push_back(big);
        w.aOpenExecute(nullptr);
        // The recorder holds a reference to sent, which is destroyed before the window is, so it
        // must be taken off before the test ends.
        w.sMain->Recorder = nullptr;

        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen[0].Text, TooLarge(big));
        QVERIFY(std::find(sent.begin(), sent.end(), S::SCI_ALLOCATE) == sent.end());
        QVERIFY(std::find(sent.begin(), sent.end(), S::SCI_ADDTEXT) == sent.end());
        // The bound is 65536 KiB, while even the smallest of these files would add nearly 2 GiB if
        // it were read into memory.
        QVERIFY2(MaxResidentKiB() - residentBefore < 64 * MiB / KiB,
                 qPrintable(
                     QStringLiteral("peak grew by %1 KiB").arg(MaxResidentKiB() - residentBefore)));
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.sMain->Text(), QByteArray("a {}"));
        QCOMPARE(w.windowTitle(), QStringLiteral("page.css - quarn"));

        // The same as the start-up argument.
        TWindowFixture g({big});
        QCOMPARE(g.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(g.Prompts.BoxesSeen[0].Text, TooLarge(big));
        QCOMPARE(g.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
    }

    void OutOfMemoryWhileLoadingIsAnErrorAndTheProgramGoesOn()
    {
#ifdef QUARN_ASAN
        QSKIP("the address sanitizer reserves terabytes of address space: RLIMIT_AS cannot apply");
#else
        QTemporaryDir dir;
        // Zeros without a disk block: far more than the limit below lets the process hold.
        const QString big = dir.filePath("big.php");
        // 768 MiB is well below the size limit, so the file passes that check and fails only for
        // want of memory: it is three times the headroom given below.
        MakeSparse(big, qint64(768) * 1024 * 1024);
        const QString page = dir.filePath("page.php");
        WriteFileBytes(page, "<p>kept</p>");

        for (const bool startup : {true, false}) {
            // The child reports by number, because a QCOMPARE failing there would be recorded in
            // the child's copy of the test state. Each code from 1 to 7 names one failed check,
            // and 0 means all held.
            const int rc = InChild([&]() -> int {
                const rlim_t headroom = rlim_t(256) * 1024 * 1024;
                if (startup) {
                    // Measured before the window exists, because here the fixture's constructor
                    // already loads the file.
                    const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
                    setrlimit(RLIMIT_AS, &limit);
                    TWindowFixture f({big});
                    if (f.Prompts.BoxesSeen.size() != 1 ||
                        f.Prompts.BoxesSeen[0].Text !=
                            QStringLiteral("Cannot open file \"%1\". There is not enough memory "
                                           "to load it.")
                                .arg(big))
                        return 1;
                    if (f.W().OpenFiles()[0].FileName != QLatin1String("Untitled"))
                        return 2;
                    // The emptied document takes text again, and saves.
                    QTest::keyClicks(f.W().sMain, "ok");
                    // The document is still untitled, so saving asks for a name.
                    f.Prompts.FileAnswers.push_back(dir.filePath("after.txt"));
                    f.W().aSaveExecute(nullptr);
                    return ReadFileBytes(dir.filePath("after.txt")) == "ok" ? 0 : 3;
                }
                TWindowFixture f;
                TfMain &w = f.W();
                w.FileCommands().OpenDocument(page);
                QTest::keyClicks(w.sMain, "x");
                w.aNewExecute(nullptr);
                QTest::keyClicks(w.sMain, "new");
                // Measured after both documents are set up, so the whole headroom is left for the
                // open that must fail.
                const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
                setrlimit(RLIMIT_AS, &limit);
                f.Prompts.FileAnswers.push_back(big);
                w.aOpenExecute(nullptr);
                if (f.Prompts.BoxesSeen.size() != 1 ||
                    !f.Prompts.BoxesSeen[0].Text.contains(QLatin1String("not enough memory")))
                    return 4;
                // The failed open must neither leave a third tab behind nor move away from the
                // second, which is index 1.
                if (w.sdtMain->Count() != 2 || w.sdtMain->CurrentIndex() != 1 ||
                    w.sMain->Text() != "new")
                    return 5;
                w.aPreviousExecute(nullptr);
                if (w.sMain->Text() != "x<p>kept</p>" || !w.OpenFiles()[0].Modified)
                    return 6;
                w.aSaveExecute(nullptr);
                // Still one box: the save under the same limit raised no error of its own.
                return ReadFileBytes(page) == "x<p>kept</p>" && f.Prompts.BoxesSeen.size() == 1 ? 0
                                                                                                : 7;
            });
            QCOMPARE(rc, 0);
        }
#endif
    }

    void OutOfMemoryForAPasteIsAnErrorAndTheDocumentStays()
    {
#ifdef QUARN_ASAN
        QSKIP("the address sanitizer reserves terabytes of address space: RLIMIT_AS cannot apply");
#else
        QTemporaryDir dir;
        const QString page = dir.filePath("page.php");
        WriteFileBytes(page, "<p>kept</p>");
        const int rc = InChild([&]() -> int {
            TWindowFixture f;
            TfMain &w = f.W();
            w.FileCommands().OpenDocument(page);
            QTest::keyClicks(w.sMain, "x");
            const qsizetype size = qsizetype(64) * 1024 * 1024;
            // Put on the clipboard before the limit is measured, so that the clipboard's own copy
            // does not use up the headroom.
            QApplication::clipboard()->setText(QString(size, QLatin1Char('a')));
            const rlimit limit{AddressSpaceInUse() + rlim_t(256) * 1024 * 1024, RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &limit);
            // Each 'a' is one byte in the document, so the count of characters is also the count
            // of bytes: 67108864.
            const QString expected =
                QStringLiteral("Out of memory: the clipboard's text (%1 bytes) cannot be pasted.")
                    .arg(size);
            // The Paste command, and the two keys bound to pasting.
            w.aPasteExecute(nullptr);
            QTest::keyClick(w.sMain, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(w.sMain, Qt::Key_Insert, Qt::ShiftModifier);
            // One box for each of the three ways to paste, so a route that failed silently would
            // show as a lower count.
            if (f.Prompts.BoxesSeen.size() != 3)
                return 1;
            for (const TMessageBox &box : f.Prompts.BoxesSeen)
                if (box.Title != QLatin1String("Error") || box.Text != expected)
                    return 2;
            if (w.sMain->Text() != "x<p>kept</p>")
                return 3;
            // With a text that fits, pasting works again.
            QApplication::clipboard()->setText(QStringLiteral("ok"));
            QTest::keyClick(w.sMain, Qt::Key_V, Qt::ControlModifier);
            w.aSaveExecute(nullptr);
            // The caret stayed behind the typed x through the failed pastes, hence xok; the count
            // of boxes is still 3, so neither this paste nor the save complained.
            return ReadFileBytes(page) == "xok<p>kept</p>" && f.Prompts.BoxesSeen.size() == 3 ? 0
                                                                                              : 4;
        });
        QCOMPARE(rc, 0);
#endif
    }
};

// Creates the application object that the windows and the clipboard need, then runs the slots; the
// forked children go on using their copy of it.
QTEST_MAIN(TestOpening)
#include "test_opening.moc"
