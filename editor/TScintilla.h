// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/files/TFileIdentity.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class TSciStreamDefault;
class TSciLanguageManager;
class TSciBehaviours;
class TSciColouring;

using sptr_t = intptr_t;
using uptr_t = uintptr_t;

// The editor's own modification event: one call per engine SCN_MODIFIED, after fold repair.
using TSciModifiedEvent =
    std::function<void(QObject *sender, int position, int modificationType, const char *text,
                       int len, int linesAdded, int line, int foldLevelNow, int foldLevelPrev)>;

// Sees every message the editor sends to the engine (tests record sequences with it).
// text is set for the messages whose argument is a string.
using TSciMessageRecorder =
    std::function<void(unsigned msg, uptr_t wParam, sptr_t lParam, const char *text)>;

class TScintilla;

// Holds one of the engine's own settings (the notification mask, undo collection) at a value
// for a scope and puts the old value back however the scope ends.
class TEngineSettingGuard {
public:
    TEngineSettingGuard(const TScintilla &editor, unsigned get, unsigned set, uptr_t value);
    ~TEngineSettingGuard();
    TEngineSettingGuard(const TEngineSettingGuard &) = delete;
    TEngineSettingGuard &operator=(const TEngineSettingGuard &) = delete;

private:
    const TScintilla &FEditor;
    unsigned FSet;
    uptr_t FSaved;
};

// The editor control: one engine view, the current engine document, and every setting and
// behaviour the program layers on top of the engine. All engine traffic goes through Send.
class TScintilla : public QsciScintillaBase {
    Q_OBJECT
public:
    explicit TScintilla(QWidget *parent = nullptr);
    ~TScintilla() override;

    sptr_t Send(unsigned msg, uptr_t wParam = 0, sptr_t lParam = 0) const;
    sptr_t SendText(unsigned msg, uptr_t wParam, const char *text) const;
    sptr_t SendText(unsigned msg, int wParam, const char *text) const
    {
        return SendText(msg, static_cast<uptr_t>(wParam), text);
    }
    sptr_t SendText(unsigned msg, const char *key, const char *value) const;

    // Gives the current (freshly made) engine document the settings every document carries.
    void ApplyDocumentSettings();
    // The four indentation options, indent width and tab width, re-applied after a tab change.
    void SetIndentation(bool keepIndent, bool tabIndents, bool backSpaceUnIndents,
                        bool indentationGuides);
    void SetIndentWidth(int width);
    void SetTabWidth(int width);

    // Operations the program relies on.
    sptr_t CaretPosition() const;
    void InsertText(sptr_t position, const QByteArray &bytes);
    sptr_t TextLength() const;
    QByteArray Text() const;

    // The five Edit commands.
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();

    // File transfer; both need the streamer given by SetStreamer.
    void SetStreamer(std::unique_ptr<TSciStreamDefault> streamer);
    // Raises EDocumentLost when memory ran out: the current document must then be replaced.
    TFileIdentity LoadDocumentFile(const QString &path);
    TFileIdentity SaveDocumentFile(const QString &path);

    QString SelectedLanguage() const;
    void SetSelectedLanguage(const QString &name);
    TSciLanguageManager &LanguageManager() { return *FLanguageManager; }
    TSciBehaviours &Behaviours() { return *FBehaviours; }
    TSciColouring &Colouring() const { return *FColouring; }

    TSciModifiedEvent OnModified;
    TSciMessageRecorder Recorder;
    // Shows an error raised while the editor handled a key, a mouse action or a drop itself,
    // outside any command; nothing is let through to Qt's event loop.
    std::function<void(const QString &text)> OnError;
    // Each URI of a drop of files (text/uri-list) on the text, in the order dropped; the engine
    // inserts nothing for them.
    std::function<void(const QUrl &uri)> OnUriDropped;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void DiscardPartialLoad();
    // Raises an error when the clipboard's text will not fit in memory beside the document.
    void CheckRoomToPaste() const;
    bool Guarded(QEvent *event, const std::function<bool()> &handle);
    void EngineModified(int position, int modificationType, const char *text, int len,
                        int linesAdded, int line, int foldLevelNow, int foldLevelPrev, int token,
                        int annotationLinesAdded);

    std::unique_ptr<TSciStreamDefault> FStreamer;
    // Before the language manager, which starts a colouring whenever it applies a language.
    std::unique_ptr<TSciColouring> FColouring;
    // Made in the constructor's initialiser list, before its body applies the design values:
    // the appearance re-applies the selected language whenever it sets the base style, so the
    // manager must exist by then (between BeginUpdate and EndUpdate it only notes the need, and
    // the language goes to the engine once, before the editor is ever shown).
    std::unique_ptr<TSciLanguageManager> FLanguageManager;
    std::unique_ptr<TSciBehaviours> FBehaviours;
};
