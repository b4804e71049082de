// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/FileCommands.h"

#include "documents/DocumentList.h"
#include "documents/FileDialogs.h"
#include "editor/FileError.h"
#include "editor/FilePath.h"
#include "editor/TSciDocumentTabControl.h"

#include <QFileInfo>

// Carries out the document commands on two structures joined only by index: entry i of the
// open-files list must describe tab i, so commands change the list before the tabs. Opening goes
// through OpenDocument, which takes its list change back when loading throws. Closing asks through
// ConfirmSave, which calls Save, which hands an untitled document to SaveAs. CloseQuery repeats
// Close over the documents. Errors pass to the caller as exceptions, while a cancelled dialog just
// returns.
TFileCommands::TFileCommands(TDocumentList &documents, TSciDocumentTabControl &tabs,
                             TScintilla &editor, IPrompts &prompts, TFileCommandHooks hooks)
    : dOpen(MakeOpenDialog()), dSave(MakeSaveDialog()), FDocuments(documents), FTabs(tabs),
      FEditor(editor), FPrompts(prompts), FHooks(std::move(hooks))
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
    TOpenFiles &files = FDocuments.OpenFiles;
    // Emptiness goes by text length alone, so a named file without text gives up its tab too.
    if (files.Count() == 1 && FEditor.TextLength() == 0) {
        // The single empty document gives its tab to the file.
        const oFile previous = files[0];
        files.RemoveOpenFile(0);
        files.AddOpenFile(path, false);
        // An entry naming the unread file over an empty document would let a later Save
        // overwrite that file with nothing.
        const auto restore = [&files, &previous] {
            // With one entry in the list, removing index 0 and appending puts the old entry back
            // at index 0. AddOpenFile clears Modified, so that flag is copied separately.
            files.RemoveOpenFile(0);
            files.AddOpenFile(previous.FileName, previous.IsUntitled);
            files[0].Modified = previous.Modified;
        };
        try {
            LoadIntoCurrent(path);
        } catch (const EDocumentLost &) {
            restore();
            FTabs.RenewCurrent();
            throw;
        } catch (...) {
            restore();
            throw;
        }
    } else {
        // Taken before NewDocument, which makes another tab current.
        const int previous = FTabs.CurrentIndex();
        files.AddOpenFile(path, false);
        FTabs.NewDocument();
        try {
            LoadIntoCurrent(path);
        } catch (...) {
            // The order matters: the entry goes while the failed tab is still current, and
            // TabChanged comes last because it reads the list at the index just activated.
            files.RemoveOpenFile(FTabs.CurrentIndex());
            FTabs.CloseCurrent();
            FTabs.Activate(previous);
            FDocuments.TabChanged();
            throw;
        }
    }
    FHooks.UpdateCaption(path);
    FHooks.SelectHighlighter(path);
}

void TFileCommands::LoadIntoCurrent(const QString &path)
{
    // Loading comes first, so a throw leaves the tab's name as it was.
    FEditor.LoadDocumentFile(path);
    FTabs.SetFileName(FTabs.CurrentIndex(), path);
}

void TFileCommands::Save()
{
    oFile &entry = FDocuments.Current();
    if (entry.IsUntitled) {
        SaveAs();
        return;
    }
    FEditor.SaveDocumentFile(entry.FileName);
    // Reached only when the write did not throw; after a failed save the document still counts as
    // modified.
    entry.Modified = false;
}

void TFileCommands::SaveAs()
{
    oFile &entry = FDocuments.Current();
    if (entry.IsUntitled) {
        const QString language = FEditor.SelectedLanguage();
        // FilterIndex is 1-based into the dialog's filter list: 1 is PHP, 3 stylesheets, 4 plain
        // text, which also serves every other language.
        if (language == QLatin1String("PHP")) {
            dSave.DefaultExt = QStringLiteral("php");
            dSave.FilterIndex = 1;
        } else if (language == QLatin1String("CSS")) {
            dSave.DefaultExt = QStringLiteral("css");
            dSave.FilterIndex = 3;
        } else {
            dSave.DefaultExt = QStringLiteral("txt");
            dSave.FilterIndex = 4;
        }
    } else {
        dSave.FileName = entry.FileName;
    }
    QString path;
    for (;;) {
        // Cancelling leaves the entry untouched, so Modified stays set and ConfirmSave can tell
        // that nothing was saved.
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
    // The entry takes the new name only after the write; if that throws, it keeps its old name and
    // flags.
    FEditor.SaveDocumentFile(path);
    entry.IsUntitled = false;
    entry.Modified = false;
    entry.FileName = path;
    FHooks.UpdateCaption(path);
    FTabs.SetFileName(FTabs.CurrentIndex(), path);
}

// True means the document may be closed, not that it was saved: No also gives true.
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
        // Modified is read again because Save may have ended in a cancelled SaveAs.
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
    // The list is refilled before the tab closes, so that index 0 has an entry when the tab
    // control reports the change.
    if (FDocuments.OpenFiles.Count() == 0)
        FDocuments.AddOpenFile(UntitledFileName, true);
    FTabs.CloseCurrent();
}

void TFileCommands::Exit()
{
    FHooks.CloseWindow();
}

bool TFileCommands::CloseQuery()
{
    const int n = FDocuments.OpenFiles.Count();
    bool ok = true;
    // Runs from the last tab down, so a removal never shifts the tabs still to be visited. With
    // three documents, closing the third leaves 2, below k = 3; a refusal leaves 3 and makes the
    // result false. The remaining documents are still asked about.
    for (int k = n; k >= 1; --k) {
        // The question is asked over the document it is about.
        FTabs.Activate(k - 1);
        FDocuments.TabChanged();
        Close();
        const int count = FDocuments.OpenFiles.Count();
        if (count >= k) {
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
    const QFileInfo info(path);
    // A directory gets the same message as a missing file.
    if (info.exists() && !info.isDir()) {
        OpenDocument(path);
        return;
    }
    FPrompts.Show({QStringLiteral("Error"),
                   QStringLiteral("The filename \"%1\" can not be found.").arg(a), TMsgIcon::Error,
                   TMsgButtons::Ok});
}
