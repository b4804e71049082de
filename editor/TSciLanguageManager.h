// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/LanguageDefinition.h"

#include <QString>

class TScintilla;

// Holds the language table and the selected language, and applies a definition to the editor.
class TSciLanguageManager {
public:
    explicit TSciLanguageManager(TScintilla &editor);

    const std::vector<TSciLangItem> &LanguageList() const;
    QString SelectedLanguage() const { return FSelected; }

    // Stores the name and applies its definition at once; the whole document is coloured again
    // (see TSciColouring).
    void SetSelectedLanguage(const QString &name);
    // Applies the selected definition again (after the base style changed).
    void Apply();
    // Makes name the selected language of a document the editor has just switched to. The
    // document kept its lexer, keywords and styling; only the view's style table may belong to
    // another definition, and only then is it sent again. Nothing is re-lexed; a colouring left
    // unfinished there goes on.
    void Restore(const QString &name);
    // While the editor takes its design values, application waits and then runs once.
    void BeginUpdate();
    void EndUpdate();

    const TSciLangItem *Find(const QString &name) const;

private:
    void SendStyles(const TSciLangItem &item);
    void SendKeywords(const TSciLangItem &item);

    TScintilla &FEditor;
    QString FSelected = QString::fromLatin1(LanguageName::Plain);
    QString FStylesOf; // the definition whose styles the view's style table now holds
    int FUpdating = 0;
    // The editor's first document is shown plain: "null" is applied as soon as the editor has
    // taken its design values.
    bool FPending = true;
};
