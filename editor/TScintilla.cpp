#include "editor/TScintilla.h"

#include "editor/Appearance.h"
#include "editor/DocumentSettings.h"
#include "editor/FileError.h"
#include "editor/KeyMap.h"
#include "editor/TFileWriter.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TSciStreamDefault.h"

#include <QFile>
#include <QKeyEvent>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using S = QsciScintillaBase;

namespace {

// Room to grow that a load leaves in the document, so that the first keys typed after opening
// a file do not make the engine reallocate and copy its text and style buffers.
// A little is enough: once it is used up the engine grows by a share of the document's size.
// More would count against the memory a file costs.
constexpr uptr_t KLoadHeadroom = 64 * 1024;

class TFdCloser {
public:
    explicit TFdCloser(int fd) : FFd(fd) {}
    ~TFdCloser() { ::close(FFd); }
    TFdCloser(const TFdCloser &) = delete;
    TFdCloser &operator=(const TFdCloser &) = delete;

private:
    int FFd;
};

// Holds the engine's notifications off for the length of a load and puts the mask back
// whatever happens.
class TModEventMaskGuard {
public:
    explicit TModEventMaskGuard(TScintilla &editor)
        : FEditor(editor), FSaved(editor.Send(S::SCI_GETMODEVENTMASK))
    {
        FEditor.Send(S::SCI_SETMODEVENTMASK, 0);
    }
    ~TModEventMaskGuard() { FEditor.Send(S::SCI_SETMODEVENTMASK, static_cast<uptr_t>(FSaved)); }
    TModEventMaskGuard(const TModEventMaskGuard &) = delete;
    TModEventMaskGuard &operator=(const TModEventMaskGuard &) = delete;

private:
    TScintilla &FEditor;
    sptr_t FSaved;
};

} // namespace

TScintilla::TScintilla(QWidget *parent)
    : QsciScintillaBase(parent), FLanguageManager(std::make_unique<TSciLanguageManager>(*this)),
      FBehaviours(std::make_unique<TSciBehaviours>(*this))
{
    setFrameStyle(QFrame::NoFrame);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TScintilla::EngineModified);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this,
            [this](int ch) { FBehaviours->CharAdded(ch); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { FBehaviours->UpdateUI(); });
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this,
            [this](int position, int modifiers, int margin) {
                FBehaviours->MarginClick(position, modifiers, margin);
            });

    // The design values: applying the language waits until they are all in place.
    FLanguageManager->BeginUpdate();
    ApplyDocumentSettings();
    ApplyAppearance(*this);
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
    Send(S::SCI_SETINDENTATIONGUIDES, indentationGuides ? S::SC_IV_REAL : S::SC_IV_NONE);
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
    SendText(S::SCI_INSERTTEXT, static_cast<uptr_t>(position), bytes.constData());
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
    if (Send(S::SCI_CANPASTE))
        Send(S::SCI_PASTE);
}

void TScintilla::SetStreamer(std::unique_ptr<TSciStreamDefault> streamer)
{
    FStreamer = std::move(streamer);
}

void TScintilla::LoadDocumentFile(const QString &path)
{
    if (!FStreamer)
        throw EFileError(QStringLiteral("No file streamer is set: \"%1\" cannot be loaded.").arg(path));
    Send(S::SCI_CLEARALL);

    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, errno));
    TFdCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, errno));
    if (S_ISDIR(st.st_mode))
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, EISDIR));

    TModEventMaskGuard quiet(*this);
    Send(S::SCI_CLEARALL);
    // Sizing the document first spares the engine growing it chunk by chunk. The code page
    // stays UTF-8 throughout: the engine stores the bytes unchanged either way, and switching
    // it would throw away the styling and the folds of the document.
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        Send(S::SCI_ALLOCATE, static_cast<uptr_t>(st.st_size) + KLoadHeadroom);
    try {
        FStreamer->TransferIn(*this, fd, path);
    } catch (...) {
        // Never leave part of a file behind: saved later, it would cut the file short.
        Send(S::SCI_CLEARALL);
        Send(S::SCI_EMPTYUNDOBUFFER);
        Send(S::SCI_SETSAVEPOINT);
        throw;
    }
    Send(S::SCI_EMPTYUNDOBUFFER);
    Send(S::SCI_SETSAVEPOINT);
    Send(S::SCI_GOTOPOS, 0);
}

void TScintilla::SaveDocumentFile(const QString &path)
{
    if (!FStreamer)
        throw EFileError(QStringLiteral("No file streamer is set: \"%1\" cannot be saved.").arg(path));
    TFileWriter writer(path);
    FStreamer->TransferOut(*this, [&writer](const char *data, std::size_t size) {
        writer.Write(data, size);
    });
    writer.Commit();
    Send(S::SCI_SETSAVEPOINT);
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

void TScintilla::keyPressEvent(QKeyEvent *event)
{
    if (!HandleEditorKey(*this, event))
        QsciScintillaBase::keyPressEvent(event);
}

bool TScintilla::focusNextPrevChild(bool)
{
    // Tab belongs to the editor: it never moves the focus to another control.
    return false;
}
