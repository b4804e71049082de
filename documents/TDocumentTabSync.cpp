// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/TDocumentTabSync.h"

#include "editor/DocumentSettings.h"
#include "editor/TSciDocumentTabControl.h"

using S = QsciScintillaBase;

// Ties editor and tab events to the open-files list, using the tab control's current index as the
// only link between them. Modified flags the entry at that index, and TabChanged uses it to
// refresh the caption and then reapplies the indentation settings. Previous and Next go through
// ActivateTab.
TDocumentTabSync::TDocumentTabSync(TSciDocumentTabControl &tabs, TScintilla &editor,
                                   TCaptionHook updateCaption)
    : FTabs(tabs), FEditor(editor), FUpdateCaption(std::move(updateCaption))
{
}

int TDocumentTabSync::CurrentIndex() const
{
    return FTabs.CurrentIndex();
}

void TDocumentTabSync::Modified(int modificationType)
{
    constexpr int change = S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT;
    // Both parts are needed: a user insertion (0x11) passes, while one replayed by undo (0x21)
    // does not.
    if ((modificationType & change) && (modificationType & S::SC_PERFORMED_USER)) {
        const int index = FTabs.CurrentIndex();
        if (index < FOpenFiles.Count())
            FOpenFiles[index].Modified = true;
    }
}

void TDocumentTabSync::TabChanged()
{
    const int index = FTabs.CurrentIndex();
    // Without an entry for the tab the caption stays, but the indentation is still set.
    if (index < FOpenFiles.Count())
        UpdateCaption(FOpenFiles[index].FileName);
    const TIndentationSettings &indentation = DesignIndentation;
    FEditor.SetIndentation(indentation.KeepIndent, indentation.TabIndents,
                           indentation.BackSpaceUnIndents, indentation.IndentationGuides);
    FEditor.SetIndentWidth(indentation.IndentWidth);
    FEditor.SetTabWidth(indentation.TabWidth);
}

void TDocumentTabSync::ActivateTab(int index)
{
    // Activated first, since TabChanged reads the current index.
    FTabs.Activate(index);
    TabChanged();
}

void TDocumentTabSync::UpdateCaption(const QString &fileName)
{
    FUpdateCaption(fileName);
}

void TDocumentTabSync::Previous()
{
    const int index = FTabs.CurrentIndex();
    if (index > 0)
        ActivateTab(index - 1);
}

void TDocumentTabSync::Next()
{
    const int index = FTabs.CurrentIndex();
    // Stops at the last tab without wrapping: with three tabs, index 2 stays put.
    if (index < FTabs.Count() - 1)
        ActivateTab(index + 1);
}
