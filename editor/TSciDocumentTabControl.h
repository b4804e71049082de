// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/LanguageDefinition.h"
#include "editor/TSciTabBar.h"
#include "editor/TScintilla.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Keeps one reference to an engine document for as long as a tab holds it.
class TSciDocHandle {
public:
    TSciDocHandle(TScintilla &editor, sptr_t doc) : FEditor(&editor), FDoc(doc) {}
    ~TSciDocHandle();
    TSciDocHandle(const TSciDocHandle &) = delete;
    TSciDocHandle &operator=(const TSciDocHandle &) = delete;
    sptr_t Pointer() const { return FDoc; }

private:
    TScintilla *FEditor;
    sptr_t FDoc;
};

// What the view shows of a document, kept while another document is shown.
struct TSciViewState {
    sptr_t Anchor = 0;
    sptr_t Caret = 0;
    sptr_t FirstVisibleLine = 0;
    sptr_t XOffset = 0;
    std::vector<sptr_t> ContractedFolds; // header lines whose fold is closed
};

// One tab: the engine document, its file name, its language and its saved view state.
struct TSciDocument {
    std::unique_ptr<TSciDocHandle> Handle;
    QString FileName;
    QString Language = QString::fromLatin1(LanguageName::Plain);
    TSciViewState State;
};

// The rows of document tabs over the one editor, which fills what the rows leave. Each tab owns
// an engine document; switching tabs swaps the editor's document and restores what the view
// showed of it.
class TSciDocumentTabControl : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *DefaultExt = ".";

    explicit TSciDocumentTabControl(TScintilla *editor, QWidget *parent = nullptr);
    ~TSciDocumentTabControl() override;

    TScintilla *Editor() const { return FEditor; }
    TSciTabBar *TabBar() const { return FTabBar; }

    int CurrentIndex() const { return FCurrent; }
    int Count() const { return static_cast<int>(FDocuments.size()); }
    TSciDocument &Document(int index) { return *FDocuments.at(static_cast<size_t>(index)); }
    TSciDocument &CurrentDocument() { return Document(FCurrent); }

    // Appends an empty "Untitled." document with language "null", makes it current, raises
    // OnChange.
    void NewDocument();
    // Removes the current document; the only one is replaced by an empty "Untitled." one.
    // A neighbour becomes current; raises OnChange.
    void CloseCurrent();
    // Gives the current tab a fresh empty engine document in place of its own, which is
    // released unread; name and language stay. Raises no OnChange.
    void RenewCurrent();
    // Switches to tab index, saving the current document's state and restoring index's.
    // Raises no OnChange.
    void Activate(int index);
    void SetFileName(int index, const QString &path);
    // The hint shown over a tab.
    QString TabHint(int index) const;

    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UserSelected(int index);
    void LayOut();
    void ShowFresh(const TSciDocHandle &handle, const QString &language);
    bool SwitchTo(int index);
    void SaveState(TSciDocument &doc);
    void ShowDocument(int index);
    std::unique_ptr<TSciDocument> MakeDocument();
    void RefreshCaptions(int from);
    QString Caption(int index) const;

    TScintilla *FEditor;
    TSciTabBar *FTabBar;
    std::vector<std::unique_ptr<TSciDocument>> FDocuments;
    int FCurrent = 0;
    int FQuiet = 0; // tab bar changes made by the control itself
};
