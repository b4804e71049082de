// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciLanguageManager.h"

#include "editor/FoldProperties.h"
#include "editor/TSciColouring.h"
#include "editor/TScintilla.h"

#include <QByteArray>

using S = QsciScintillaBase;

TSciLanguageManager::TSciLanguageManager(TScintilla &editor) : FEditor(editor) {}

const std::vector<TSciLangItem> &TSciLanguageManager::LanguageList() const
{
    return DesignLanguageList();
}

const TSciLangItem *TSciLanguageManager::Find(const QString &name) const
{
    return FindLanguage(name);
}

void TSciLanguageManager::SetSelectedLanguage(const QString &name)
{
    FSelected = name;
    Apply();
}

void TSciLanguageManager::BeginUpdate()
{
    ++FUpdating;
}

void TSciLanguageManager::EndUpdate()
{
    if (--FUpdating == 0 && FPending) {
        FPending = false;
        Apply();
    }
}

void TSciLanguageManager::Apply()
{
    if (FUpdating > 0) {
        FPending = true;
        return;
    }
    // A name outside the table goes to the engine as a lexer name and shows in the base style.
    const TSciLangItem *item = Find(FSelected);
    const QByteArray lexer = item ? QByteArray(item->Lexer) : FSelected.toLatin1();
    FEditor.SendText(S::SCI_SETLEXERLANGUAGE, uptr_t{0}, lexer.constData());
    // The engine keeps lexer properties with each document's lexer, and a new lexer starts
    // without them (even though SCI_GETPROPERTY still reports the old values): folding is
    // switched on again for every lexer and every document.
    for (const TSciProperty &property : FoldProperties)
        FEditor.SendText(S::SCI_SETPROPERTY, property.Key, property.Value);
    if (item)
        for (const TSciProperty &property : item->Properties)
            FEditor.SendText(S::SCI_SETPROPERTY, property.Key, property.Value);
    FEditor.Send(S::SCI_CLEARDOCUMENTSTYLE);
    if (item)
        FEditor.Send(S::SCI_SETSTYLEBITS, static_cast<uptr_t>(item->NumStyleBits));
    FEditor.Send(S::SCI_STYLECLEARALL);
    if (item) {
        SendKeywords(*item);
        SendStyles(*item);
    }
    FStylesOf = FSelected;
    // The whole document is coloured again, the part in view before it is painted and the
    // rest right after, between the events the window handles.
    FEditor.Colouring().Restart(lexer);
}

void TSciLanguageManager::Restore(const QString &name)
{
    FSelected = name;
    FEditor.Colouring().Resume();
    if (FStylesOf == name)
        return;
    const TSciLangItem *item = Find(name);
    FEditor.Send(S::SCI_STYLECLEARALL);
    if (item)
        SendStyles(*item);
    FStylesOf = name;
}

void TSciLanguageManager::SendKeywords(const TSciLangItem &item)
{
    for (const TSciKeywords &list : item.Keywords) {
        QByteArray words;
        for (const char *word : list.Keywords) {
            if (!words.isEmpty())
                words += ' ';
            words += word;
        }
        FEditor.SendText(S::SCI_SETKEYWORDS, static_cast<uptr_t>(list.KeywordListNumber),
                         words.constData());
    }
}

void TSciLanguageManager::SendStyles(const TSciLangItem &item)
{
    for (const TSciStyle &style : item.Styles) {
        const uptr_t n = static_cast<uptr_t>(style.StyleNumber);
        if (style.CharSet != -1)
            FEditor.Send(S::SCI_STYLESETCHARACTERSET, n, style.CharSet);
        if (style.FontName && *style.FontName)
            FEditor.SendText(S::SCI_STYLESETFONT, n, style.FontName);
        if (style.FontSize > 0)
            FEditor.Send(S::SCI_STYLESETSIZE, n, style.FontSize);
        if (style.ForeColor)
            FEditor.Send(S::SCI_STYLESETFORE, n, SciColorValue(*style.ForeColor));
        if (style.BackColor)
            FEditor.Send(S::SCI_STYLESETBACK, n, SciColorValue(*style.BackColor));
        FEditor.Send(S::SCI_STYLESETBOLD, n, style.Bold);
        FEditor.Send(S::SCI_STYLESETITALIC, n, style.Italic);
        FEditor.Send(S::SCI_STYLESETUNDERLINE, n, style.Underline);
        FEditor.Send(S::SCI_STYLESETCASE, n, style.CharCase);
        FEditor.Send(S::SCI_STYLESETVISIBLE, n, style.Visible);
        FEditor.Send(S::SCI_STYLESETCHANGEABLE, n, style.Changeable);
        FEditor.Send(S::SCI_STYLESETHOTSPOT, n, style.Hotspot);
        FEditor.Send(S::SCI_STYLESETEOLFILLED, n, style.EOLFilled);
    }
}
