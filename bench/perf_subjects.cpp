// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/perf_subjects.h"

#include "bench/perf_report.h"
#include "documents/TFileCommands.h"
#include "editor/FoldProperties.h"
#include "editor/TSciColouring.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Spawn passes it on, so a child runs with the
// environment of this process.
extern char **environ;

using S = QsciScintillaBase;
using TClock = std::chrono::steady_clock;

// Handling events can queue new ones, such as a paint after a layout, so one pass may leave work
// behind. The passes do not wait for events that have not arrived yet.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Drops two messages by their text and prints all others to stderr in Qt's usual format.
void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Shows nothing: the title is kept for Check to report, and the caller is told false.
bool TBenchPrompts::Execute(TFileDialog &dialog)
{
    Boxes << QStringLiteral("file dialog: ") + dialog.Title;
    return false;
}

TMsgAnswer TBenchPrompts::Show(const TMessageBox &box)
{
    Boxes << box.Text;
    // A box with only an OK button gets Ok and every other box gets No, so no run stops to wait
    // for a person.
    return box.Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
}

TProgram::TProgram()
{
    TServices services;
    services.Prompts = &FPrompts;
    services.Desktop = &FDesktop;
    services.ExecutableDir = QCoreApplication::applicationDirPath();
    FWindow = std::make_unique<TfMain>(services);
    // The same place and size as the bare engine's window, so that both have an equal area to lay
    // out and paint.
    FWindow->setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    FWindow->show();
    Settle();
}

// Ends the whole run with status 2 if any box was raised: a figure taken while the program was
// reporting something would not be the figure meant.
void TProgram::Check(const char *what)
{
    if (FPrompts.Boxes.isEmpty())
        return;
    std::fprintf(stderr, "bench_perf: %s raised \"%s\"\n", what,
                 FPrompts.Boxes.join(QStringLiteral("\", \"")).toLocal8Bit().constData());
    std::exit(2);
}

double TProgram::Open(const QString &path)
{
    // Until the whole document is coloured. The window colours it between its events, and
    // the events would bring the first paint into the time, which the bare engine's has not:
    // the colouring is completed here at once, as fold all does. What the slices between the
    // events cost, paints and all, outside_compare.sh measures from outside.
    const double ms = TimeMs([&] {
        W().FileCommands().OpenDocument(path);
        Editor().Colouring().CompleteTo(-1);
    });
    // Outside the timed part, so looking for boxes adds nothing to the result.
    Check("opening a file");
    return ms;
}

TBareEngine::TBareEngine()
{
    // The window owns the widget once it is the central one, so nothing here deletes it.
    FEngine = new QsciScintillaBase;
    FWindow.setCentralWidget(FEngine);
    FWindow.setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    FWindow.show();
    Send(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    Settle();
}

// The casts give the argument types of the SendScintilla overload for plain numbers. SendText
// takes the one for strings.
sptr_t TBareEngine::Send(unsigned msg, uptr_t wParam, sptr_t lParam)
{
    return FEngine->SendScintilla(msg, static_cast<unsigned long>(wParam),
                                  static_cast<long>(lParam));
}

void TBareEngine::SendText(unsigned msg, uptr_t wParam, const char *text)
{
    FEngine->SendScintilla(msg, static_cast<unsigned long>(wParam), text);
}

// Sets the lexer first, since the properties and keyword lists that follow are meant for it. A
// name the table lacks ends the run.
void TBareEngine::SetLanguage(const char *language)
{
    const TSciLangItem *item = FindLanguage(QString::fromLatin1(language));
    if (!item) {
        std::fprintf(stderr, "bench_perf: the language table has no \"%s\"\n", language);
        std::exit(2);
    }
    SendText(S::SCI_SETLEXERLANGUAGE, 0, item->Lexer);
    for (const TSciProperty &property : FoldProperties)
        FEngine->SendScintilla(S::SCI_SETPROPERTY, property.Key, property.Value);
    // After the shared fold properties, so where both set the same key the language's own value
    // holds.
    for (const TSciProperty &property : item->Properties)
        FEngine->SendScintilla(S::SCI_SETPROPERTY, property.Key, property.Value);
    for (const TSciKeywords &list : item->Keywords) {
        QByteArray words;
        for (const char *word : list.Keywords) {
            // Scintilla takes a keyword list as one string with the words separated by spaces.
            if (!words.isEmpty())
                words += ' ';
            words += word;
        }
        SendText(S::SCI_SETKEYWORDS, static_cast<uptr_t>(list.KeywordListNumber),
                 words.constData());
    }
}

// The insertion is not notified: the engine's Qt layer would convert all of the text to report
// it, which is no part of what the engine needs to do.
void TBareEngine::Load(const QString &path)
{
    const QByteArray bytes = ReadWhole(path);
    Send(S::SCI_SETMODEVENTMASK, 0);
    Send(S::SCI_ALLOCATE, static_cast<uptr_t>(bytes.size()) + 1);
    Send(S::SCI_ADDTEXT, static_cast<uptr_t>(bytes.size()),
         reinterpret_cast<sptr_t>(bytes.constData()));
    // Forgets the insertion, so the loaded text is the starting point and cannot be undone.
    Send(S::SCI_EMPTYUNDOBUFFER);
    Send(S::SCI_SETMODEVENTMASK, S::SC_MODEVENTMASKALL);
    // From 0 to -1 is the whole document. Styling it here matches the completed colouring that
    // TProgram::Open times.
    Send(S::SCI_COLOURISE, 0, -1);
    Send(S::SCI_GOTOPOS, 0);
}

QByteArray TBareEngine::ReadWhole(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror("bench_perf: read");
        std::exit(2);
    }
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One read may return less than asked for, so the loop goes on from where the last one
        // stopped.
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    // If reading stopped before the size fstat gave, the uninitialised rest is cut off.
    bytes.truncate(done);
    return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes, bool sync)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The bytes go out in one write, and a short count is treated as a failure. With sync, fsync
    // makes the call wait until the data has been handed to the disk.
    if (fd < 0 ||
        ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size() ||
        (sync && ::fsync(fd) != 0)) {
        std::perror("bench_perf: write");
        std::exit(2);
    }
    ::close(fd);
}

// Runs a program to its end and returns its output and times. The first argument must be there and
// must be a path, as posix_spawn does not search PATH.
TChild Spawn(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers lead into the caller's strings, which outlive the call. The list has to end
    // with a null.
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes as its
    // standard output does not inherit the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::perror("bench_perf: pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    TChild child;
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::close(out[1]);
    if (error == 0) {
        char buffer[4096];
        ssize_t n;
        // Reads to the end before waiting: a child with more output than the pipe holds would
        // otherwise block for ever. The end is seen only because this process has closed its own
        // writing end above.
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            child.Out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
        child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto ms = [](const timeval &t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        child.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    // Covers starting the child, reading its output and waiting for it, whereas CpuMs is the
    // child's user and system time.
    child.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    child.Ms = WallClock ? child.WallMs : child.CpuMs;
    ::close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    // Any status but 0 ends the run, so a caller only ever gets the times of a child that
    // succeeded.
    if (error != 0 || child.Status != 0) {
        std::fprintf(stderr, "bench_perf: %s failed (%s)\n", arguments[0].c_str(),
                     error ? std::strerror(error)
                           : ("status " + std::to_string(child.Status)).c_str());
        std::exit(2);
    }
    return child;
}

void TFirstPaint::WaitFor(QWidget *widget)
{
    widget->installEventFilter(this);
    // The limit on passes keeps a widget that is never painted from hanging the run. Painted is
    // then still false.
    for (int i = 0; i < 1000 && !Painted; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    widget->removeEventFilter(this);
}

bool TFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the widget does, so this marks the paint's arrival, not its
    // end. The event is passed on and the widget still paints.
    if (event->type() == QEvent::Paint)
        Painted = true;
    return QObject::eventFilter(watched, event);
}
