// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/files/TFileIdentity.h"

#include <QString>

#include <vector>

// One open document as the program sees it.
struct oFile {
    QString FileName; // full path, or "Untitled"
    bool IsUntitled = true;
    bool Modified = false;
    TFileIdentity Disk; // the file as last loaded or saved here: another program's change shows
};

inline const QString UntitledFileName = QStringLiteral("Untitled");

// The open documents in tab order: entry i describes the document of tab i.
class TOpenFiles {
public:
    void AddOpenFile(const QString &name, bool untitled)
    {
        FFiles.push_back(oFile{name, untitled, false, {}});
    }
    // An index outside the list does nothing.
    void RemoveOpenFile(int index)
    {
        if (index >= 0 && index < Count())
            FFiles.erase(FFiles.begin() + index);
    }
    int Count() const { return static_cast<int>(FFiles.size()); }
    oFile &operator[](int index) { return FFiles.at(static_cast<size_t>(index)); }
    const oFile &operator[](int index) const { return FFiles.at(static_cast<size_t>(index)); }

private:
    std::vector<oFile> FFiles;
};
