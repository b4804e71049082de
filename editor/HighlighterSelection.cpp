// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/HighlighterSelection.h"

#include "editor/FileNamePart.h"
#include "editor/LanguageDefinition.h"

namespace {
struct TExtensionRow {
    const char *Extension;
    const char *Language;
};

constexpr TExtensionRow ExtensionTable[] = {
    {".php", LanguageName::Php},  {".htm", LanguageName::Php}, {".css", LanguageName::Css},
    {".html", LanguageName::Php}, {".xml", LanguageName::Php}, {".inc", LanguageName::Php},
};
constexpr const char *OtherLanguage = LanguageName::Plain;
} // namespace

QString PathExtension(const QString &path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    QString ext = name.mid(dot);
    for (QChar &c : ext)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return ext;
}

QString LanguageForPath(const QString &path)
{
    const QString ext = PathExtension(path);
    for (const TExtensionRow &row : ExtensionTable)
        if (ext == QLatin1String(row.Extension))
            return QString::fromLatin1(row.Language);
    // An empty extension matches no row and ends here as well.
    return QString::fromLatin1(OtherLanguage);
}
