// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/FileDialogs.h"

#include <iterator>

namespace {

struct TFileFilter {
    const char *Name;
    const char *Pattern;
};

// The filters both dialogs offer, in order (index 1 first). "All Files" is written "*" here:
// on this platform "*.*" would pass over every name without a dot. Names are matched in full
// here, so "*.htm" alone would hide the .html pages, which are most of them.
constexpr TFileFilter FileFilters[] = {
    {"PHP Files", "*.php"},
    {"HTML File", "*.htm *.html"},
    {"Cascading Stylesheets", "*.css"},
    {"Plain Text", "*.txt"},
    {"All Files", "*"},
};

QStringList FilterList()
{
    QStringList list;
    for (const TFileFilter &f : FileFilters)
        list << QStringLiteral("%1 (%2)").arg(QLatin1String(f.Name), QLatin1String(f.Pattern));
    return list;
}

} // namespace

std::optional<int> FilterIndexOf(const char *pattern)
{
    for (std::size_t k = 0; k < std::size(FileFilters); ++k)
        if (qstrcmp(FileFilters[k].Pattern, pattern) == 0)
            return static_cast<int>(k) + 1;
    return std::nullopt;
}

TFileDialog MakeOpenDialog()
{
    TFileDialog d;
    d.Title = QStringLiteral("Open Document");
    d.Filters = FilterList();
    d.DefaultExt = QStringLiteral("php");
    d.FilterIndex = 1;
    return d;
}

TFileDialog MakeSaveDialog()
{
    TFileDialog d;
    d.Title = QStringLiteral("Save Document As");
    d.Filters = FilterList();
    d.FilterIndex = 1;
    d.ForSave = true;
    d.ConfirmOverwrite = false;
    return d;
}
