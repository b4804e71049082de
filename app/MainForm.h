#pragma once

#include "app/Services.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class TScintilla;
class TSciDocumentTabControl;
class TDocumentList;
class TFileCommands;
class TOpenFiles;

// The main window: every component and every handler. Each handler hands its work to the
// object that owns it, through the one guard that turns an error into the error box.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(const TServices &services, QWidget *parent = nullptr);
    ~TfMain() override;

    static constexpr const char *ApplicationTitle = "quarn";

    // Components.
    TScintilla *sMain = nullptr;
    TSciDocumentTabControl *sdtMain = nullptr;

    TOpenFiles &OpenFiles();
    TDocumentList &Documents() { return *FDocuments; }
    TFileCommands &FileCommands() { return *FFileCommands; }

    // Handlers.
    void FormCreate(QObject *sender);
    bool FormCloseQuery(QObject *sender);
    void sMainModified(QObject *sender, int position, int modificationType, const char *text,
                       int len, int linesAdded, int line, int foldLevelNow, int foldLevelPrev);
    void sdtMainChange(QObject *sender);
    void aNewExecute(QObject *sender);
    void aOpenExecute(QObject *sender);
    void aSaveExecute(QObject *sender);
    void aSaveAsExecute(QObject *sender);
    void aCloseExecute(QObject *sender);
    void aExitExecute(QObject *sender);
    void aPreviousExecute(QObject *sender);
    void aNextExecute(QObject *sender);
    void aUndoExecute(QObject *sender);
    void aRedoExecute(QObject *sender);
    void aCutExecute(QObject *sender);
    void aCopyExecute(QObject *sender);
    void aPasteExecute(QObject *sender);
    void aHighlightPHPExecute(QObject *sender);
    void aHighlightCSSExecute(QObject *sender);
    void aHighlightNoneExecute(QObject *sender);

    void UpdateCaption(const QString &fileName);
    // Runs one command: an error it raises is shown in the error box, and the program goes on.
    void Run(const std::function<void()> &command);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowError(const QString &text);

    TServices FServices;
    std::unique_ptr<TDocumentList> FDocuments;
    std::unique_ptr<TFileCommands> FFileCommands;
};
