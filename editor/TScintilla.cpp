// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TScintilla.h"

#include "editor/Appearance.h"
#include "editor/DocumentSettings.h"
#include "editor/KeyMap.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciColouring.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TSciStreamDefault.h"
#include "editor/files/Files.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

using S = QsciScintillaBase;

namespace {

// Room to grow that a load leaves in the document, so that the first keys typed after opening
// a file do not make the engine reallocate and copy its text and style buffers.
// A little is enough: once it is used up the engine grows by a share of the document's size.
// More would count against the memory a file costs.
constexpr uptr_t LoadHeadroom = uptr_t{64} * 1024;

} // namespace

TEngineSettingGuard::TEngineSettingGuard(const TScintilla &editor, unsigned get, unsigned set,
                                         uptr_t value)
    : FEditor(editor), FSet(set), FSaved(static_cast<uptr_t>(editor.Send(get)))
{
    FEditor.Send(FSet, value);
}

TEngineSettingGuard::~TEngineSettingGuard()
{
    FEditor.Send(FSet, FSaved);
}

TScintilla::TScintilla(QWidget *parent)
    : QsciScintillaBase(parent), FColouring(std::make_unique<TSciColouring>(*this)),
      FLanguageManager(std::make_unique<TSciLanguageManager>(*this)),
      FBehaviours(std::make_unique<TSciBehaviours>(*this))
{
    setFrameStyle(QFrame::NoFrame);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TScintilla::EngineModified);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this,
            [this](int ch) { FBehaviours->CharAdded(ch); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { FBehaviours->UpdateUI(); });
    connect(this, &QsciScintillaBase::SCN_URIDROPPED, this, [this](const QUrl &uri) {
        if (OnUriDropped)
            OnUriDropped(uri);
    });
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this,
            [this](int position, int modifiers, int margin) {
                FBehaviours->MarginClick(position, modifiers, margin);
            });

    // The design values: applying the language waits until they are all in place.
    FLanguageManager->BeginUpdate();
    ApplyDocumentSettings();
    ApplyAppearance(*this);
    InstallKeyMap(*this);
    FLanguageManager->EndUpdate();

    Send(S::SCI_SETBUFFEREDDRAW, 1);
    Send(S::SCI_SETSAVEPOINT);
    Send(S::SCI_SETMOUSEDOWNCAPTURES, 0);
}

TScintilla::~TScintilla() = default;

sptr_t TScintilla::Send(unsigned msg, uptr_t wParam, sptr_t lParam) const
{
    if (Recorder)
        Recorder(msg, wParam, lParam, nullptr);
    return SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

sptr_t TScintilla::SendText(unsigned msg, uptr_t wParam, const char *text) const
{
    if (Recorder)
        Recorder(msg, wParam, reinterpret_cast<sptr_t>(text), text);
    return SendScintilla(msg, static_cast<unsigned long>(wParam),
                         static_cast<long>(reinterpret_cast<sptr_t>(text)));
}

sptr_t TScintilla::SendText(unsigned msg, const char *key, const char *value) const
{
    if (Recorder)
        Recorder(msg, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value), value);
    return SendScintilla(msg, key, value);
}

void TScintilla::ApplyDocumentSettings()
{
    for (int i = 0; i < DocumentSettingCount; ++i) {
        const TSciDocumentSetting &s = DocumentSettings[i];
        if (s.Text)
            SendText(s.Message, s.WParam, s.Text);
        else
            Send(s.Message, s.WParam);
    }
}

void TScintilla::SetIndentation(bool keepIndent, bool tabIndents, bool backSpaceUnIndents,
                                bool indentationGuides)
{
    FBehaviours->KeepIndent = keepIndent;
    Send(S::SCI_SETTABINDENTS, tabIndents);
    Send(S::SCI_SETBACKSPACEUNINDENTS, backSpaceUnIndents);
    Send(S::SCI_SETINDENTATIONGUIDES, IndentationGuidesView(indentationGuides));
}

void TScintilla::SetIndentWidth(int width)
{
    Send(S::SCI_SETINDENT, static_cast<uptr_t>(width));
}

void TScintilla::SetTabWidth(int width)
{
    Send(S::SCI_SETTABWIDTH, static_cast<uptr_t>(width));
}

sptr_t TScintilla::CaretPosition() const
{
    return Send(S::SCI_GETCURRENTPOS);
}

void TScintilla::InsertText(sptr_t position, const QByteArray &bytes)
{
    // The engine's insertion empties the selection. Anchor and caret go back where the engine
    // moves positions for any insertion: one after the insertion point moves on with the text,
    // one on or before it stays. A rectangle stays a rectangle.
    const bool rectangle = Send(S::SCI_SELECTIONISRECTANGLE) != 0;
    const unsigned getAnchor = rectangle ? S::SCI_GETRECTANGULARSELECTIONANCHOR : S::SCI_GETANCHOR;
    const unsigned getCaret =
        rectangle ? S::SCI_GETRECTANGULARSELECTIONCARET : S::SCI_GETCURRENTPOS;
    const sptr_t anchor = Send(getAnchor);
    const sptr_t caret = Send(getCaret);
    const sptr_t before = TextLength();
    SendText(S::SCI_INSERTTEXT, static_cast<uptr_t>(position), bytes.constData());
    const sptr_t inserted = TextLength() - before;
    const auto moved = [position, inserted](sptr_t p) {
        return static_cast<uptr_t>(p > position ? p + inserted : p);
    };
    if (rectangle) {
        Send(S::SCI_SETRECTANGULARSELECTIONANCHOR, moved(anchor));
        Send(S::SCI_SETRECTANGULARSELECTIONCARET, moved(caret));
    } else if (anchor != caret) {
        Send(S::SCI_SETSEL, moved(anchor), static_cast<sptr_t>(moved(caret)));
    }
}

sptr_t TScintilla::TextLength() const
{
    return Send(S::SCI_GETLENGTH);
}

QByteArray TScintilla::Text() const
{
    const sptr_t length = TextLength();
    QByteArray bytes(static_cast<int>(length + 1), '\0');
    Send(S::SCI_GETTEXT, static_cast<uptr_t>(length + 1), reinterpret_cast<sptr_t>(bytes.data()));
    bytes.chop(1);
    return bytes;
}

void TScintilla::Undo()
{
    if (Send(S::SCI_CANUNDO))
        Send(S::SCI_UNDO);
}

void TScintilla::Redo()
{
    if (Send(S::SCI_CANREDO))
        Send(S::SCI_REDO);
}

void TScintilla::Cut()
{
    Send(S::SCI_CUT);
}

void TScintilla::Copy()
{
    Send(S::SCI_COPY);
}

void TScintilla::Paste()
{
    if (!Send(S::SCI_CANPASTE))
        return;
    CheckRoomToPaste();
    Send(S::SCI_PASTE);
}

void TScintilla::CheckRoomToPaste() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const QString text = data->text();
    // The text's size in UTF-8, counted without making a copy of it.
    qint64 bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    // The engine cannot run out of memory halfway through an insertion and stay intact, so
    // the room is asked for first: the text converted twice on its way in, the text and its
    // styling grown beside the document's old buffers, and the copy kept for undo.
    const qint64 room = 2 * (TextLength() + bytes) + 3 * bytes;
    void *volatile probe = std::malloc(static_cast<std::size_t>(room));
    const bool fits = probe != nullptr;
    std::free(probe);
    if (!fits)
        throw std::runtime_error(
            QStringLiteral("Out of memory: the clipboard's text (%1 bytes) cannot be pasted.")
                .arg(bytes)
                .toStdString());
}

void TScintilla::SetStreamer(std::unique_ptr<TSciStreamDefault> streamer)
{
    FStreamer = std::move(streamer);
}

TFileIdentity TScintilla::LoadDocumentFile(const QString &path)
{
    if (!FStreamer)
        throw EFileError(
            QStringLiteral("No file streamer is set: \"%1\" cannot be loaded.").arg(path));
    CheckFaithfulPath(path, FileErrorFormat::Open);
    TFileReader reader(path);
    const struct stat &st = reader.Stat();

    // No notifications while the bytes go in, and no undo record: the engine would otherwise
    // copy every byte read, only for the copy to be thrown away when the load ends.
    const TEngineSettingGuard quiet(*this, S::SCI_GETMODEVENTMASK, S::SCI_SETMODEVENTMASK, 0);
    const TEngineSettingGuard noUndo(*this, S::SCI_GETUNDOCOLLECTION, S::SCI_SETUNDOCOLLECTION, 0);
    // The file commands load into an empty document only (a new tab, or the single empty one),
    // where this clear changes nothing. It stays so that a load can never append to text
    // already there, whoever calls it; unnotified, such text's removal is no user edit.
    Send(S::SCI_CLEARALL);
    std::uint64_t hash = 0;
    try {
        // Sizing the document first spares the engine growing it chunk by chunk. The code page
        // stays UTF-8 throughout: the engine stores the bytes unchanged either way, and
        // switching it would throw away the styling and the folds of the document.
        if (st.st_size > 0)
            Send(S::SCI_ALLOCATE, static_cast<uptr_t>(st.st_size) + LoadHeadroom);
        hash = FStreamer->TransferIn(*this, reader);
    } catch (const std::bad_alloc &) {
        // The engine's buffers may be half grown: the document is not touched again.
        throw EDocumentLost(FileErrorText(
            FileErrorFormat::Open, path, QStringLiteral("There is not enough memory to load it.")));
    } catch (...) {
        DiscardPartialLoad();
        throw;
    }
    Send(S::SCI_EMPTYUNDOBUFFER);
    Send(S::SCI_SETSAVEPOINT);
    // Caret and anchor at the start, the view at the top, as SCI_GOTOPOS 0 leaves them after
    // SCI_CLEARALL. That message would work out where the caret shows by laying out its whole
    // line, unstyled: for a file of one long line as costly as the load itself, and thrown
    // away when the highlighter colours the text, so that the first paint lays it out again.
    Send(S::SCI_SETEMPTYSELECTION, 0);
    Send(S::SCI_SETFIRSTVISIBLELINE, 0);
    Send(S::SCI_SETXOFFSET, 0);
    // The load went in without notifications, so the engine told assistive technology nothing
    // of it: a screen reader would still see an empty document.
    if (QAccessible::isActive() && TextLength() > 0) {
        QAccessibleTextInsertEvent inserted(this, 0, QString::fromUtf8(Text()));
        QAccessible::updateAccessibility(&inserted);
    }
    // The file as it was when the read began: a write by another program during the read
    // changes its times, and the next save then compares the bytes.
    return TFileIdentity::Of(st, hash);
}

void TScintilla::DiscardPartialLoad()
{
    // Never leave part of a file behind: saved later, it would cut the file short.
    Send(S::SCI_CLEARALL);
    Send(S::SCI_EMPTYUNDOBUFFER);
    Send(S::SCI_SETSAVEPOINT);
}

TSaved TScintilla::SaveDocumentFile(const QString &path, const TMayWrite &mayWrite)
{
    if (!FStreamer)
        throw EFileError(
            QStringLiteral("No file streamer is set: \"%1\" cannot be saved.").arg(path));
    CheckFaithfulPath(path, FileErrorFormat::Create);
    TFileWriter writer(path, static_cast<std::int64_t>(Send(S::SCI_GETLENGTH)));
    TSaved saved;
    if (mayWrite && !mayWrite(writer))
        return saved;
    writer.Begin();
    const std::uint64_t hash = FStreamer->TransferOut(
        *this, [&writer](const char *data, std::size_t size) { writer.Write(data, size); });
    writer.Commit();
    Send(S::SCI_SETSAVEPOINT);
    saved.Written = true;
    saved.Disk = TFileIdentity::OfSaved(writer.Final(), hash);
    saved.Warning = writer.Warning();
    return saved;
}

QString TScintilla::SelectedLanguage() const
{
    return FLanguageManager->SelectedLanguage();
}

void TScintilla::SetSelectedLanguage(const QString &name)
{
    FLanguageManager->SetSelectedLanguage(name);
}

void TScintilla::EngineModified(int position, int modificationType, const char *text, int len,
                                int linesAdded, int line, int foldLevelNow, int foldLevelPrev, int,
                                int)
{
    if (modificationType & S::SC_MOD_CHANGEFOLD)
        FBehaviours->FoldChanged(line, foldLevelNow, foldLevelPrev);
    if (OnModified)
        OnModified(this, position, modificationType, text, len, linesAdded, line, foldLevelNow,
                   foldLevelPrev);
}

bool TScintilla::Guarded(QEvent *event, const std::function<bool()> &handle)
{
    try {
        return handle();
    } catch (const std::bad_alloc &) {
        if (OnError)
            OnError(event->type() == QEvent::KeyPress
                        ? QStringLiteral("Out of memory: the key was not completed.")
                        : QStringLiteral("Out of memory: the editor's last action was not "
                                         "completed."));
    } catch (const std::exception &e) {
        if (OnError)
            OnError(QString::fromUtf8(e.what()));
    }
    event->accept();
    return true;
}

bool TScintilla::event(QEvent *event)
{
    return Guarded(event, [this, event] { return QsciScintillaBase::event(event); });
}

bool TScintilla::viewportEvent(QEvent *event)
{
    return Guarded(event, [this, event] {
        // The engine styles what it paints as it paints it, with every notification: a view
        // far ahead of the colouring gets it completed here first, quietly.
        if (event->type() == QEvent::Paint)
            FColouring->CompleteView();
        return QsciScintillaBase::viewportEvent(event);
    });
}

void TScintilla::keyPressEvent(QKeyEvent *event)
{
    // Caught here already, next to the engine, rather than through Qt's own event code.
    Guarded(event, [this, event] {
        if (!HandleEditorKey(*this, event))
            QsciScintillaBase::keyPressEvent(event);
        return true;
    });
}

bool TScintilla::focusNextPrevChild(bool)
{
    // Tab belongs to the editor: it never moves the focus to another control.
    return false;
}
