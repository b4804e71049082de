// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainForm.h"
#include "documents/Prompts.h"
#include "help/Desktop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Sizes in bytes, in the type Qt's containers count in, so that a product of them is taken in
// that type and not in int.
constexpr qsizetype KiB = 1024;
constexpr qsizetype MiB = 1024 * KiB;

// Answers dialogs and message boxes from scripts, and records what was asked.
class TFakePrompts : public IPrompts {
public:
    // The next file dialogs: a path confirms it, nullopt cancels.
    std::deque<std::optional<QString>> FileAnswers;
    std::deque<TMsgAnswer> BoxAnswers;
    std::vector<TFileDialog> DialogsSeen;
    std::vector<TMessageBox> BoxesSeen;
    // Called when a box is shown, before it is answered (lets a test look at the window then).
    std::function<void(const TMessageBox &)> OnBox;

    bool Execute(TFileDialog &dialog) override;
    TMsgAnswer Show(const TMessageBox &box) override;
    // The text of the last box shown; empty when none was.
    QString LastBoxText() const { return BoxesSeen.empty() ? QString() : BoxesSeen.back().Text; }
};

class TFakeDesktop : public IDesktop {
public:
    QStringList Opened;
    void OpenFile(const QString &path) override { Opened << path; }
};

// A main window with fake services.
struct TWindowFixture {
    explicit TWindowFixture(const QStringList &arguments = {}, const QString &exeDir = {});
    ~TWindowFixture();
    TFakePrompts Prompts;
    TFakeDesktop Desktop;
    std::unique_ptr<TfMain> Window;
    TfMain &W() { return *Window; }
};

// Shows the window and makes it the active one (shortcuts only reach an active window), with
// the editor focused.
bool ShowActive(TfMain &w);

// Lets the event loop run, as the window's would, until the editor has coloured its current
// document to the end; false when it had not after a minute.
bool FinishColouring(TScintilla &editor);

// Types text into a widget as key presses that carry it, any character included.
void TypeText(QWidget *widget, const QString &text);

// Deterministic random bytes.
QByteArray RandomBytes(int size, quint32 seed);
// Runs action in a forked child as user and group nobody (65534); the child's exit status (0
// when action returns), or 100 when it did not exit.
int InChildAsNobody(const std::function<void()> &action);

// Runs check in a forked child whose files may not grow past limit bytes (a write beyond it
// fails with "File too large"); true when check returned true there.
bool InChildWithFileSizeLimit(long limit, const std::function<bool()> &check);

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// Whether this build runs under AddressSanitizer, which makes the engine several times slower:
// tests that time nothing but do much keep to a part of their work there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif
