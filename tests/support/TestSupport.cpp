// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "editor/TSciColouring.h"
#include "editor/TScintilla.h"

#include <QDeadlineTimer>

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Answers are used up in the order queued. An empty optional plays the user cancelling, and a
// dialog with no answer queued throws, so that a test cannot pass over it.
bool TFakePrompts::Execute(TFileDialog &dialog)
{
    DialogsSeen.push_back(dialog);
    if (FileAnswers.empty())
        throw std::logic_error("unexpected file dialog: " + dialog.Title.toStdString());
    const std::optional<QString> answer = FileAnswers.front();
    FileAnswers.pop_front();
    if (!answer)
        return false;
    dialog.FileName = *answer;
    return true;
}

TMsgAnswer TFakePrompts::Show(const TMessageBox &box)
{
    BoxesSeen.push_back(box);
    // The hook runs before the answer is taken, so it sees the program's state while the box is up
    // and can still queue the answer.
    if (OnBox)
        OnBox(box);
    // A box with only an OK button takes nothing from BoxAnswers; tests queue answers for real
    // questions alone.
    if (box.Buttons == TMsgButtons::Ok)
        return TMsgAnswer::Ok;
    if (BoxAnswers.empty())
        throw std::logic_error("unexpected question: " + box.Text.toStdString());
    const TMsgAnswer answer = BoxAnswers.front();
    BoxAnswers.pop_front();
    return answer;
}

TWindowFixture::TWindowFixture(const QStringList &arguments, const QString &exeDir)
{
    TServices services;
    // The window gets the addresses of the fixture's own fakes, so these must outlive it.
    services.Prompts = &Prompts;
    services.Desktop = &Desktop;
    services.ExecutableDir = exeDir;
    services.Arguments = arguments;
    Window = std::make_unique<TfMain>(services);
}

TWindowFixture::~TWindowFixture() = default;

bool FinishColouring(TScintilla &editor)
{
    const QDeadlineTimer deadline(60'000);
    while (!editor.Colouring().Finished()) {
        if (deadline.hasExpired())
            return false;
        // The colouring needs the event loop to advance, so events are run here until it finishes
        // or a minute has passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

bool ShowActive(TfMain &w)
{
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    // Focus is set only once the window is active, as a widget in an inactive window does not
    // receive the keyboard focus.
    w.sMain->setFocus();
    return true;
}

void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt's key codes for letters are those of the capitals: "a" is sent as Qt::Key_A with the
        // text "a".
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// The same seed gives the same bytes, so a failing test can be repeated.
QByteArray RandomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char &c : bytes)
        c = static_cast<char>(rng.bounded(256));
    return bytes;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

int InChildAsNobody(const std::function<void()> &action)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit code 4 means the change failed, and 100 below that the child did not exit normally.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(4);
        action();
        // _exit skips the exit handlers and static destructors the child inherited, which belong
        // to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

bool InChildWithFileSizeLimit(long limit, const std::function<bool()> &check)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // With the signal ignored, a write past the limit fails with an error the program can
        // handle, instead of killing the child. The limit is set in the child alone, so the test
        // process keeps its own.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &size);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
