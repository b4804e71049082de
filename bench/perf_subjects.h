// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainForm.h"
#include "documents/Prompts.h"
#include "editor/LanguageDefinition.h"
#include "editor/TScintilla.h"
#include "help/Desktop.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// What bench_perf measures side by side: the program and the bare engine, both shown at the
// same size; and the helpers that write files and run child processes.

constexpr int WindowLeft = 192, WindowTop = 114, WindowWidth = 870, WindowHeight = 640;

// Lets pending events run, paints included.
void Settle();

// The offscreen platform's complaints about features it lacks say nothing about the program.
void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Dialogs and boxes that never wait for a user; what they were asked is kept.
class TBenchPrompts : public IPrompts {
public:
    QStringList Boxes;
    bool Execute(TFileDialog &dialog) override;
    TMsgAnswer Show(const TMessageBox &box) override;
};

class TBenchDesktop : public IDesktop {
public:
    void OpenFile(const QString &) override {}
};

// The program's main window, shown.
class TProgram {
public:
    TProgram();

    TfMain &W() { return *FWindow; }
    TScintilla &Editor() { return *FWindow->sMain; }
    sptr_t Send(unsigned msg, uptr_t wParam = 0, sptr_t lParam = 0)
    {
        return Editor().Send(msg, wParam, lParam);
    }

    // Nothing the benchmark does may raise a message box: a figure taken past one means
    // nothing, so the run stops there.
    void Check(const char *what);
    // Opens a file through the file commands; the time taken until it is coloured to its end.
    double Open(const QString &path);

private:
    TBenchPrompts FPrompts;
    TBenchDesktop FDesktop;
    std::unique_ptr<TfMain> FWindow;
};

// The bare engine in a window of its own: the same lexer, keywords and lexer properties as the
// program gives a language, and nothing else.
class TBareEngine {
public:
    TBareEngine();

    QsciScintillaBase &Engine() { return *FEngine; }
    sptr_t Send(unsigned msg, uptr_t wParam = 0, sptr_t lParam = 0);
    void SetLanguage(const char *language);
    // The whole file in one piece, then the whole document coloured.
    void Load(const QString &path);

    static QByteArray ReadWhole(const QString &path);

private:
    void SendText(unsigned msg, uptr_t wParam, const char *text);

    QMainWindow FWindow;
    QsciScintillaBase *FEngine;
};

void WriteFile(const QString &path, const QByteArray &bytes, bool sync);

struct TChild {
    double Ms = 0;     // as the figures are taken: CPU time, or wall time with --wall
    double WallMs = 0; // from the spawn to the reaped exit
    double CpuMs = 0;  // user and system time of the child
    int Status = -1;
    std::string Out;
};

// Runs a program to its end with its output kept; a failure stops the run.
TChild Spawn(const std::vector<std::string> &arguments);

// Waits for the first paint of a widget.
class TFirstPaint : public QObject {
public:
    bool Painted = false;
    void WaitFor(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
