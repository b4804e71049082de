// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciColouring.h"

#include "editor/TScintilla.h"

#include <QAccessible>
#include <QElapsedTimer>

#include <algorithm>

using S = QsciScintillaBase;

namespace {

// How long one slice may keep the window from its events: well below what a typist notices,
// long enough that the lexer, not the event loop, takes the time.
constexpr qint64 SliceNanoseconds = 4'000'000;
// The first slice's size, before the lexer's speed on this text is known, and the bounds the
// slices keep to after it (a slice always ends at a line end, so a long line is one slice).
constexpr intptr_t FirstChunk = intptr_t{64} * 1024;
constexpr intptr_t SmallestChunk = intptr_t{4} * 1024;
constexpr intptr_t LargestChunk = intptr_t{64} * 1024 * 1024;

// The lexers that resume at any line end exactly as if they had never stopped, and so may be
// coloured in slices. The CSS lexer does not (resumed inside a comment it leaves other styles,
// and after more closing braces than opening ones other fold levels): it colours the whole
// document at once, as every lexer not named here does.
constexpr const char *SlicedLexers[] = {"hypertext", "css", "null"};

// Lets the widget's repaint requests go by for a scope, when asked to. Updates are switched off
// through the attribute alone: switching them back on the usual way would ask for a repaint.
class TRepaintHold {
public:
    TRepaintHold(QWidget *widget, bool hold)
        : FWidget(hold && !widget->testAttribute(Qt::WA_UpdatesDisabled) ? widget : nullptr)
    {
        if (FWidget)
            FWidget->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    ~TRepaintHold()
    {
        if (FWidget)
            FWidget->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    TRepaintHold(const TRepaintHold &) = delete;
    TRepaintHold &operator=(const TRepaintHold &) = delete;

private:
    QWidget *FWidget;
};

} // namespace

TSciColouring::TSciColouring(TScintilla &editor) : FEditor(editor), FChunk(FirstChunk)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TSciColouring::Slice);
}

intptr_t TSciColouring::Current() const
{
    return FEditor.Send(S::SCI_GETDOCPOINTER);
}

void TSciColouring::Restart(const QByteArray &lexer)
{
    // Clearing the styling leaves the engine counting the whole text as styled: from the start
    // on nothing counts as coloured now, nor anything the lexer recorded of the text before.
    FEditor.Send(S::SCI_COLOURISE, 0, 0);
    FPending.insert(Current());
    FChunk = FirstChunk;
    // A screen reader reads colours as text attributes wherever it likes, through the engine's
    // own accessible interface, which never asks for them to be completed: with one listening,
    // the document is coloured at once.
    const bool sliced = std::any_of(std::begin(SlicedLexers), std::end(SlicedLexers),
                                    [&lexer](const char *name) { return lexer == name; });
    if (!sliced || QAccessible::isActive())
        CompleteTo(-1);
    CheckFinished();
    if (!Finished())
        FTimer.start();
}

void TSciColouring::Resume()
{
    FChunk = FirstChunk;
    if (Finished())
        FTimer.stop();
    else
        FTimer.start();
}

void TSciColouring::Forget(intptr_t document)
{
    FPending.erase(document);
}

bool TSciColouring::Finished() const
{
    return FPending.empty() || FPending.count(Current()) == 0;
}

void TSciColouring::CompleteTo(intptr_t position)
{
    if (Finished())
        return;
    const intptr_t length = FEditor.Send(S::SCI_GETLENGTH);
    intptr_t end = length;
    if (position >= 0 && position < length) {
        const intptr_t line = FEditor.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
        end =
            std::min(length, FEditor.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1)));
        if (end < 0)
            end = length;
    }
    if (FEditor.Send(S::SCI_GETENDSTYLED) < end)
        ColourTo(end);
    CheckFinished();
}

intptr_t TSciColouring::LastLineShown() const
{
    const intptr_t first = FEditor.Send(S::SCI_GETFIRSTVISIBLELINE);
    const intptr_t shown = FEditor.Send(S::SCI_LINESONSCREEN);
    // The line after the last one shown in full: it may show in part.
    return FEditor.Send(S::SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(first + shown));
}

void TSciColouring::CompleteView()
{
    if (Finished())
        return;
    CompleteTo(FEditor.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(LastLineShown())));
}

void TSciColouring::ColourTo(intptr_t end)
{
    // The engine lexes from the start of the line that holds the first position not yet
    // styled, as it does when it paints: a slice starts there too.
    const intptr_t from = FEditor.Send(
        S::SCI_POSITIONFROMLINE,
        static_cast<uptr_t>(FEditor.Send(S::SCI_LINEFROMPOSITION,
                                         static_cast<uptr_t>(FEditor.Send(S::SCI_GETENDSTYLED)))));
    // Colouring reports a style change for each stretch of text and a lexer state and a fold
    // level for nearly every line. Of all that only fold changes can matter here (fold
    // repair), and only while some line is contracted: with every fold open, as in a document
    // just loaded, repair has nothing to do. The rest is not even turned into notifications
    // while the lexer runs.
    const sptr_t mask = FEditor.Send(S::SCI_GETMODEVENTMASK);
    const bool contracted = FEditor.Send(S::SCI_CONTRACTEDFOLDNEXT, 0) >= 0;
    const TEngineSettingGuard quiet(
        FEditor, S::SCI_GETMODEVENTMASK, S::SCI_SETMODEVENTMASK,
        static_cast<uptr_t>(contracted ? mask & S::SC_MOD_CHANGEFOLD : 0));
    // The engine repaints the whole view after every colouring it is asked for. Below the view
    // nothing shown changes (the styles and fold levels of lines from the slice's first on), and
    // a repaint per slice would cost about as much as the slice: the request is let go by.
    const TRepaintHold hold(FEditor.viewport(),
                            FEditor.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(from)) >
                                LastLineShown());
    // To the end is said as the engine's "to the end".
    FEditor.Send(S::SCI_COLOURISE, static_cast<uptr_t>(from),
                 end >= FEditor.Send(S::SCI_GETLENGTH) ? -1 : end);
}

void TSciColouring::CheckFinished()
{
    if (Finished() || FEditor.Send(S::SCI_GETENDSTYLED) < FEditor.Send(S::SCI_GETLENGTH))
        return;
    FPending.erase(Current());
    FTimer.stop();
    if (OnFinished)
        OnFinished();
}

void TSciColouring::Slice()
{
    if (Finished())
        return;
    if (QAccessible::isActive()) {
        CompleteTo(-1);
        return;
    }
    const intptr_t before = FEditor.Send(S::SCI_GETENDSTYLED);
    QElapsedTimer clock;
    clock.start();
    CompleteTo(std::min(FEditor.Send(S::SCI_GETLENGTH) - 1, before + FChunk));
    const qint64 took = std::max<qint64>(clock.nsecsElapsed(), 1);
    const intptr_t done = FEditor.Send(S::SCI_GETENDSTYLED) - before;
    // The next slice's size from this one's speed, kept from swinging by more than twice.
    if (done > 0) {
        const double fit = static_cast<double>(done) * SliceNanoseconds / static_cast<double>(took);
        FChunk = std::clamp(static_cast<intptr_t>(fit), std::max(SmallestChunk, FChunk / 2),
                            std::min(LargestChunk, FChunk * 2));
    }
    if (!Finished())
        FTimer.start();
}
