// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/TFileCommands.h"

#include "documents/FileDialogs.h"
#include "documents/TDocumentTabSync.h"
#include "editor/FileNamePart.h"
#include "editor/HighlighterSelection.h"
#include "editor/LanguageDefinition.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/files/Files.h"

#include <cerrno>

TFileCommands::TFileCommands(TDocumentTabSync &documents, TSciDocumentTabControl &tabs,
                             TScintilla &editor, IPrompts &prompts,
                             std::function<void()> closeWindow)
    : dOpen(MakeOpenDialog()), dSave(MakeSaveDialog()), FDocuments(documents), FTabs(tabs),
      FEditor(editor), FPrompts(prompts), FCloseWindow(std::move(closeWindow))
{
}

void TFileCommands::New()
{
    FDocuments.AddOpenFile(UntitledFileName, true);
    FTabs.NewDocument();
}

void TFileCommands::Open()
{
    if (FPrompts.Execute(dOpen))
        OpenDocument(AbsoluteFilePath(dOpen.FileName));
}

void TFileCommands::OpenDocument(const QString &path)
{
    if (FDocuments.OpenFiles().Count() == 1 && FEditor.TextLength() == 0) {
        // The single empty document gives its tab to the file.
        const oFile previous = FDocuments.Entry(0);
        FDocuments.RemoveOpenFile(0);
        FDocuments.AddOpenFile(path, false);
        // An entry naming the unread file over an empty document would let a later Save
        // overwrite that file with nothing.
        try {
            LoadIntoCurrent(path);
        } catch (const EDocumentLost &) {
            FDocuments.Entry(0) = previous;
            FTabs.RenewCurrent();
            throw;
        } catch (...) {
            FDocuments.Entry(0) = previous;
            throw;
        }
    } else {
        const int previous = FTabs.CurrentIndex();
        FDocuments.AddOpenFile(path, false);
        // A new document like New's, plain: the file's language waits for its text (below).
        FTabs.NewDocument();
        try {
            LoadIntoCurrent(path);
        } catch (...) {
            FDocuments.RemoveOpenFile(FTabs.CurrentIndex());
            FTabs.CloseCurrent();
            FDocuments.ActivateTab(previous);
            throw;
        }
    }
    FDocuments.UpdateCaption(path);
    TellLeftCopies(path);
    // Selected once the text is in, as selecting a language colours the whole document: chosen
    // for the empty document, it would colour nothing, and the text would still need it.
    FEditor.SetSelectedLanguage(LanguageForPath(path));
}

// A save of this file that was killed on an in-place route left the file part new and part
// old, and the old bytes in a copy: the user learns where, at the first opening since.
void TFileCommands::TellLeftCopies(const QString &path)
{
    for (const QString &copy : TFileWriter::AccountForLeftCopies(path))
        FPrompts.Show(
            {QStringLiteral("Warning"),
             QStringLiteral("A save of \"%1\" was interrupted: the file may hold part of the "
                            "new text and part of the old. Its old bytes are kept in \"%2\".")
                 .arg(path, copy),
             TMsgIcon::Warning, TMsgButtons::Ok});
}

void TFileCommands::LoadIntoCurrent(const QString &path)
{
    const TFileIdentity disk = FEditor.LoadDocumentFile(path);
    FTabs.SetFileName(FTabs.CurrentIndex(), path);
    FDocuments.Current().Disk = disk;
}

void TFileCommands::Save()
{
    oFile &entry = FDocuments.Current();
    if (entry.IsUntitled) {
        SaveAs();
        return;
    }
    if (!WriteCurrent(entry, entry.FileName, true))
        return;
    entry.Modified = false;
}

// The document's own file, written by another program since it was loaded or saved here, is
// replaced only on a clear Yes: otherwise the other program's bytes would be gone without a
// word. No, and Enter, leave file and document as they are (within Close and Exit, the document
// stays open, as after a failed save). The file compared is the one the save found.
bool TFileCommands::MayOverwrite(const oFile &entry, const QString &path, TFileWriter &found)
{
    if (!ChangedOnDisk(found, entry.Disk))
        return true;
    const TMessageBox question{
        QStringLiteral("Confirm"),
        QStringLiteral("The file \"%1\" has been changed by another program since it was opened "
                       "or saved here. Replace it with this document?")
            .arg(FileNamePart(path)),
        TMsgIcon::Question, TMsgButtons::YesNo, TMsgAnswer::No};
    return FPrompts.Show(question) == TMsgAnswer::Yes;
}

// Writes the current document and remembers the file as written; ownFile: the path is the
// document's own file, which is checked for another program's change first. False where the
// user chose not to write. A save that fails after it changed the file forgets it, so that the
// next save does not take our own partial write for another program's. A save that is done but
// left something behind says what and where, and is a save all the same.
bool TFileCommands::WriteCurrent(oFile &entry, const QString &path, bool ownFile)
{
    const TFileIdentity previous = entry.Disk;
    TSaved saved;
    try {
        saved = FEditor.SaveDocumentFile(
            path, [&](TFileWriter &found) { return !ownFile || MayOverwrite(entry, path, found); });
    } catch (...) {
        if (path == entry.FileName) {
            // A file that cannot be looked at any more is known no better.
            bool changed;
            try {
                changed = ChangedOnDisk(path, entry.Disk);
            } catch (const EFileError &) {
                changed = true;
            }
            if (changed)
                entry.Disk = TFileIdentity();
        }
        throw;
    }
    if (!saved.Written)
        return false;
    entry.Disk = saved.Disk;
    RememberOwnWrite(entry, previous);
    if (!saved.Warning.isEmpty())
        FPrompts.Show(
            {QStringLiteral("Warning"), saved.Warning, TMsgIcon::Warning, TMsgButtons::Ok});
    return true;
}

// Other tabs may hold the same file (each opening of a file is a tab of its own): our own write
// is no other program's change to them. A tab that knew the very bytes this save replaced (the
// same file, size and hash as the saving tab knew), and whose name still reaches the file now
// written, remembers the new one. A tab that knew other bytes (another program changed the
// file before the saving tab opened it) keeps what it knew, and its own save asks.
void TFileCommands::RememberOwnWrite(const oFile &saved, const TFileIdentity &previous)
{
    if (!previous.Known)
        return;
    for (int k = 0; k < FDocuments.OpenFiles().Count(); ++k) {
        oFile &other = FDocuments.Entry(k);
        if (&other == &saved || other.IsUntitled || !other.Disk.Known)
            continue;
        const TFileIdentity &knew = other.Disk;
        const bool sameBytes = knew.Device == previous.Device && knew.Inode == previous.Inode &&
                               knew.Size == previous.Size && knew.Hash == previous.Hash;
        if (sameBytes && NameReaches(other.FileName, saved.Disk))
            other.Disk = saved.Disk;
    }
}

void TFileCommands::SaveAs()
{
    oFile &entry = FDocuments.Current();
    if (entry.IsUntitled) {
        // The language's own extension and filter; a name outside the table is saved as text.
        const TSciLangItem *language = FindLanguage(FEditor.SelectedLanguage());
        if (!language)
            language = FindLanguage(QString::fromLatin1(LanguageName::Plain));
        dSave.DefaultExt = QString::fromLatin1(language->SaveExtension);
        // A language whose pattern the dialog does not offer gets "All Files", which hides none
        // of the names it may be saved under (the tests keep every language's pattern offered).
        const std::optional<int> filter = FilterIndexOf(language->SaveFilterPattern);
        dSave.FilterIndex = filter ? *filter : AllFilesFilterIndex;
    } else {
        dSave.FileName = entry.FileName;
    }
    QString path;
    for (;;) {
        if (!FPrompts.Execute(dSave))
            return;
        path = AbsoluteFilePath(dSave.FileName);
        if (!IsOtherExistingFile(path, entry.IsUntitled ? QString() : entry.FileName))
            break;
        // Replacing another file loses it: only on a clear Yes. Otherwise back to the dialog.
        const TMessageBox question{
            QStringLiteral("Confirm"),
            QStringLiteral("The file \"%1\" already exists. Would you like to replace it?")
                .arg(FileNamePart(path)),
            TMsgIcon::Question, TMsgButtons::YesNo};
        if (FPrompts.Show(question) == TMsgAnswer::Yes)
            break;
        dSave.FileName = path;
    }
    // Onto its own file (under its own name or another link to it), as for Save.
    const bool ownFile = !entry.IsUntitled && !IsOtherExistingFile(path, entry.FileName);
    if (!WriteCurrent(entry, path, ownFile))
        return;
    entry.IsUntitled = false;
    entry.Modified = false;
    entry.FileName = path;
    FDocuments.UpdateCaption(path);
    FTabs.SetFileName(FTabs.CurrentIndex(), path);
}

bool TFileCommands::ConfirmSave()
{
    if (!FDocuments.Current().Modified)
        return true;
    const TMessageBox box{
        QStringLiteral("Confirm"),
        QStringLiteral("Thie file \"%1\" has not been saved. Would you like to save it now?")
            .arg(FileNamePart(FDocuments.Current().FileName)),
        TMsgIcon::Question, TMsgButtons::YesNo};
    switch (FPrompts.Show(box)) {
    case TMsgAnswer::Yes:
        Save();
        return !FDocuments.Current().Modified;
    case TMsgAnswer::No:
        return true;
    default:
        // Escape or the close button: the close is refused, the changes kept.
        return false;
    }
}

void TFileCommands::Close()
{
    if (!ConfirmSave())
        return;
    FDocuments.RemoveOpenFile(FTabs.CurrentIndex());
    if (FDocuments.OpenFiles().Count() == 0)
        FDocuments.AddOpenFile(UntitledFileName, true);
    FTabs.CloseCurrent();
}

void TFileCommands::Exit()
{
    FCloseWindow();
}

bool TFileCommands::CloseQuery()
{
    const int n = FDocuments.OpenFiles().Count();
    bool ok = true;
    for (int k = n; k >= 1; --k) {
        // The question is asked over the document it is about.
        FDocuments.ActivateTab(k - 1);
        Close();
        const int count = FDocuments.OpenFiles().Count();
        if (count >= k) {
            // Closing the last document never leaves none: it leaves an empty "Untitled" one,
            // which holds nothing to lose and so does not hold the window open. A single
            // document with text left there is one whose close was refused.
            if (count == 1)
                ok = ok && FEditor.TextLength() == 0;
            else
                ok = false;
        }
    }
    return ok;
}

void TFileCommands::OpenStartupFile(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    const QString &a = arguments.first();
    // Kept absolute: a later Save As or Save must reach this file, wherever the dialogs wander.
    const QString path = AbsoluteFilePath(a);
    CheckFaithfulPath(path, FileErrorFormat::Open);
    bool folder = false;
    const int error = LookAtPath(path, folder);
    if (error == 0) {
        if (!folder) {
            OpenDocument(path);
            return;
        }
    } else if (error != ENOENT && error != ENOTDIR) {
        // Something is there for all we know, but cannot be reached: say why.
        throw EFileError(FileErrorText(FileErrorFormat::Open, path, error));
    }
    FPrompts.Show({QStringLiteral("Error"),
                   QStringLiteral("The filename \"%1\" can not be found.").arg(a), TMsgIcon::Error,
                   TMsgButtons::Ok});
}

void TFileCommands::OpenDropped(const QUrl &url)
{
    // The desktop may drag what this program cannot read as a file: a web address, a file on
    // another machine or inside a share the desktop has not mounted.
    const bool local =
        url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    if (!local)
        throw EFileError(
            QStringLiteral("Cannot open \"%1\": only files on this computer can be opened.")
                .arg(url.toDisplayString()));
    OpenDocument(AbsoluteFilePath(url.toLocalFile()));
}
