// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Prompts.h"

#include <memory>

class QFileDialog;
class QWidget;
class QMessageBox;

// The real dialogs and message boxes.
class TQtPrompts : public IPrompts {
public:
    explicit TQtPrompts(QWidget *owner = nullptr) : FOwner(owner) {}
    void SetOwner(QWidget *owner) { FOwner = owner; }
    bool Execute(TFileDialog &dialog) override;
    TMsgAnswer Show(const TMessageBox &box) override;

private:
    QWidget *FOwner;
};

// Builders shared by the real prompts and the tests that check their settings.
void ConfigureFileDialog(QFileDialog &qt, const TFileDialog &dialog);
std::unique_ptr<QMessageBox> BuildMessageBox(const TMessageBox &box, QWidget *owner);
// The answer a built box gives for the button that was clicked (null: closed or escaped).
TMsgAnswer AnswerOf(const QMessageBox &qt, const TMessageBox &box);
