// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What a file dialog is given and what it keeps between uses.
struct TFileDialog {
    QString Title;
    QStringList Filters; // "Name (pattern)", in order
    QString DefaultExt;  // without the dot; empty: none
    int FilterIndex = 1; // 1-based
    QString FileName;    // in: where the dialog starts; out: the chosen path
    bool ForSave = false;
    bool ConfirmOverwrite = false;
};

enum class TMsgIcon { Information, Question, Warning, Error };
enum class TMsgButtons { Ok, YesNo };
// Other: the box was closed or escaped without choosing one of its buttons.
enum class TMsgAnswer { Ok, Yes, No, Other };

struct TMessageBox {
    QString Title;
    QString Text;
    TMsgIcon Icon = TMsgIcon::Information;
    TMsgButtons Buttons = TMsgButtons::Ok;
    // What Enter answers in a Yes/No box.
    TMsgAnswer Default = TMsgAnswer::Yes;
};

// The questions the program asks the user. The window provides the real dialogs; tests answer
// them through their own implementation.
class IPrompts {
public:
    virtual ~IPrompts() = default;
    // Runs the dialog; on confirmation writes the chosen path and filter back and returns true.
    virtual bool Execute(TFileDialog &dialog) = 0;
    virtual TMsgAnswer Show(const TMessageBox &box) = 0;
};
