// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciDocumentTabControl.h"

#include "editor/FileNamePart.h"
#include "editor/TSciColouring.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TSciTabBar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

using S = QsciScintillaBase;

namespace {

const QString UntitledName = QStringLiteral("Untitled") + TSciDocumentTabControl::DefaultExt;

// Holds back the control's own reaction to tab bar changes it makes itself.
class TQuiet {
public:
    explicit TQuiet(int &counter) : FCounter(counter) { ++FCounter; }
    ~TQuiet() { --FCounter; }
    TQuiet(const TQuiet &) = delete;
    TQuiet &operator=(const TQuiet &) = delete;

private:
    int &FCounter;
};

} // namespace

TSciDocHandle::~TSciDocHandle()
{
    FEditor->Colouring().Forget(FDoc);
    FEditor->Send(S::SCI_RELEASEDOCUMENT, 0, FDoc);
}

TSciDocumentTabControl::TSciDocumentTabControl(TScintilla *editor, QWidget *parent)
    : QWidget(parent), FEditor(editor), FTabBar(new TSciTabBar(this))
{
    FTabBar->setFocusPolicy(Qt::NoFocus);
    FTabBar->installEventFilter(this);
    FEditor->setParent(this);
    connect(FTabBar, &TSciTabBar::RowsChanged, this, &TSciDocumentTabControl::LayOut);

    // The first document is the one the editor already shows.
    auto first = std::make_unique<TSciDocument>();
    const sptr_t doc = FEditor->Send(S::SCI_GETDOCPOINTER);
    FEditor->Send(S::SCI_ADDREFDOCUMENT, 0, doc);
    first->Handle = std::make_unique<TSciDocHandle>(*FEditor, doc);
    first->FileName = UntitledName;
    first->Language = FEditor->SelectedLanguage();
    FDocuments.push_back(std::move(first));
    {
        TQuiet quiet(FQuiet);
        FTabBar->addTab(Caption(0));
    }
    connect(FTabBar, &TSciTabBar::currentChanged, this, &TSciDocumentTabControl::UserSelected);
}

// The documents are released before the editor, a child widget, goes.
TSciDocumentTabControl::~TSciDocumentTabControl() = default;

std::unique_ptr<TSciDocument> TSciDocumentTabControl::MakeDocument()
{
    auto doc = std::make_unique<TSciDocument>();
    doc->Handle = std::make_unique<TSciDocHandle>(*FEditor, FEditor->Send(S::SCI_CREATEDOCUMENT));
    doc->FileName = UntitledName;
    return doc;
}

void TSciDocumentTabControl::NewDocument()
{
    SaveState(CurrentDocument());
    FDocuments.push_back(MakeDocument());
    const int index = Count() - 1;
    FCurrent = index;
    ShowFresh(*CurrentDocument().Handle, CurrentDocument().Language);
    {
        TQuiet quiet(FQuiet);
        FTabBar->addTab(Caption(index));
        FTabBar->setCurrentIndex(index);
    }
    if (OnChange)
        OnChange();
}

void TSciDocumentTabControl::CloseCurrent()
{
    if (Count() == 1) {
        // The last document gives way to a fresh empty one. Emptying it in place would report
        // the deletion as a user edit of the document that takes its place.
        FDocuments[0] = MakeDocument();
        ShowFresh(*CurrentDocument().Handle, CurrentDocument().Language);
        RefreshCaptions(0);
    } else {
        const int closed = FCurrent;
        FDocuments.erase(FDocuments.begin() + closed);
        const int next = closed < Count() ? closed : Count() - 1;
        {
            TQuiet quiet(FQuiet);
            FTabBar->removeTab(closed);
            FTabBar->setCurrentIndex(next);
        }
        ShowDocument(next);
        RefreshCaptions(closed);
    }
    if (OnChange)
        OnChange();
}

void TSciDocumentTabControl::RenewCurrent()
{
    TSciDocument &doc = CurrentDocument();
    auto fresh = std::make_unique<TSciDocHandle>(*FEditor, FEditor->Send(S::SCI_CREATEDOCUMENT));
    ShowFresh(*fresh, FEditor->SelectedLanguage());
    doc.Handle = std::move(fresh);
    doc.State = TSciViewState{};
}

// A fresh engine document has the engine's defaults: it gets ours, and its language, as it is
// shown.
void TSciDocumentTabControl::ShowFresh(const TSciDocHandle &handle, const QString &language)
{
    FEditor->Send(S::SCI_SETDOCPOINTER, 0, handle.Pointer());
    FEditor->ApplyDocumentSettings();
    FEditor->SetSelectedLanguage(language);
}

void TSciDocumentTabControl::Activate(int index)
{
    if (!SwitchTo(index))
        return;
    TQuiet quiet(FQuiet);
    FTabBar->setCurrentIndex(index);
}

void TSciDocumentTabControl::resizeEvent(QResizeEvent *)
{
    LayOut();
}

// The tab rows take the height they need at the control's width; the editor gets the rest,
// exactly.
void TSciDocumentTabControl::LayOut()
{
    const int rows = FTabBar->heightForWidth(width());
    FTabBar->setGeometry(0, 0, width(), rows);
    FEditor->setGeometry(0, rows, width(), std::max(0, height() - rows));
}

void TSciDocumentTabControl::UserSelected(int index)
{
    if (!FQuiet && SwitchTo(index) && OnChange)
        OnChange();
}

// Shows the document at index in place of the current one, whose view state is kept for its
// return. False, and nothing done, for the current index or one outside the tabs.
bool TSciDocumentTabControl::SwitchTo(int index)
{
    if (index == FCurrent || index < 0 || index >= Count())
        return false;
    SaveState(CurrentDocument());
    ShowDocument(index);
    return true;
}

void TSciDocumentTabControl::SaveState(TSciDocument &doc)
{
    TSciViewState &state = doc.State;
    state.Anchor = FEditor->Send(S::SCI_GETANCHOR);
    state.Caret = FEditor->Send(S::SCI_GETCURRENTPOS);
    state.FirstVisibleLine = FEditor->Send(S::SCI_GETFIRSTVISIBLELINE);
    state.XOffset = FEditor->Send(S::SCI_GETXOFFSET);
    state.ContractedFolds.clear();
    for (sptr_t line = FEditor->Send(S::SCI_CONTRACTEDFOLDNEXT, 0); line >= 0;
         line = FEditor->Send(S::SCI_CONTRACTEDFOLDNEXT, static_cast<uptr_t>(line + 1)))
        state.ContractedFolds.push_back(line);
    doc.Language = FEditor->SelectedLanguage();
}

void TSciDocumentTabControl::ShowDocument(int index)
{
    FCurrent = index;
    TSciDocument &doc = CurrentDocument();
    FEditor->Send(S::SCI_SETDOCPOINTER, 0, doc.Handle->Pointer());
    // The document kept its lexer and styling; the view only needs the style table back.
    FEditor->LanguageManager().Restore(doc.Language);
    // Fold states live in the view: close again what was closed.
    for (sptr_t line : doc.State.ContractedFolds) {
        FEditor->Send(S::SCI_SETFOLDEXPANDED, static_cast<uptr_t>(line), 0);
        const sptr_t last = FEditor->Send(S::SCI_GETLASTCHILD, static_cast<uptr_t>(line), -1);
        if (last > line)
            FEditor->Send(S::SCI_HIDELINES, static_cast<uptr_t>(line + 1), last);
    }
    FEditor->Send(S::SCI_SETSEL, static_cast<uptr_t>(doc.State.Anchor), doc.State.Caret);
    FEditor->Send(S::SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(doc.State.FirstVisibleLine));
    FEditor->Send(S::SCI_SETXOFFSET, static_cast<uptr_t>(doc.State.XOffset));
}

void TSciDocumentTabControl::SetFileName(int index, const QString &path)
{
    Document(index).FileName = path;
    FTabBar->setTabText(index, Caption(index));
}

QString TSciDocumentTabControl::Caption(int index) const
{
    QString name = FileNamePart(FDocuments.at(static_cast<size_t>(index))->FileName);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString number = QString::number(index + 1);
    // Positions 1 to 9 carry their digit as the tab's keyboard mnemonic.
    return (index < 9 ? QStringLiteral("&") + number : number) + QLatin1Char(' ') + name;
}

void TSciDocumentTabControl::RefreshCaptions(int from)
{
    for (int i = from; i < Count(); ++i)
        FTabBar->setTabText(i, Caption(i));
}

QString TSciDocumentTabControl::TabHint(int index) const
{
    const QString language = index == FCurrent
                                 ? FEditor->SelectedLanguage()
                                 : FDocuments.at(static_cast<size_t>(index))->Language;
    return QStringLiteral("Language: ") + language;
}

bool TSciDocumentTabControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTabBar && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = FTabBar->tabAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), TabHint(index), FTabBar);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
