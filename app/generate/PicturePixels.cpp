// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: draws the program's pictures (SVG) at the sizes the window shows them, at
// single and double pixel density, reads the window icon's PNG files, and writes all of them as
// pixel tables into one C++ source file (see app/PicturePixels.h).
//
//   picture_pixels OUTPUT.cpp PICTURE.svg... --icon ICON.png...
//
// Pictures are drawn by Qt's own SVG icon engine, as the program would draw them at run time.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Menus show pictures at 16 pixels and toolbars at 24; twice that on a double-density screen.
constexpr int PictureSizes[] = {16, 24, 32, 48};

struct TSet {
    QByteArray Name;
    std::vector<QImage> Images;
};

QImage Premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool Fail(const char *what, const QString &path)
{
    std::fprintf(stderr, "picture_pixels: %s: %s\n", what, qPrintable(path));
    return false;
}

bool ReadPicture(const QString &path, TSet &set)
{
    set.Name = QFileInfo(path).completeBaseName().toLatin1();
    const QIcon icon(path);
    for (int size : PictureSizes) {
        const QImage image = Premultiplied(icon.pixmap(QSize(size, size)).toImage());
        if (image.isNull() || image.size() != QSize(size, size))
            return Fail("cannot draw (is Qt's SVG icon engine installed?)", path);
        set.Images.push_back(image);
    }
    return true;
}

bool ReadIcon(const QString &path, TSet &set)
{
    const QImage image = Premultiplied(QImage(path, "PNG"));
    if (image.isNull() || image.width() != image.height())
        return Fail("not a square PNG image", path);
    set.Images.push_back(image);
    return true;
}

QByteArray Identifier(const TSet &set, const QImage &image)
{
    QByteArray id = "p_" + set.Name + "_" + QByteArray::number(image.width());
    for (char &c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return id;
}

bool Write(const QString &output, const std::vector<TSet> &sets)
{
    QByteArray text;
    text += "// Generated at build time by picture_pixels: do not edit.\n"
            "#include \"app/PicturePixels.h\"\n\n#include <cstring>\n\nnamespace {\n\n";
    for (const TSet &set : sets) {
        for (const QImage &image : set.Images) {
            text += "const std::uint32_t " + Identifier(set, image) + "[] = {";
            int column = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    text += (column++ % 8 == 0 ? "\n    " : " ");
                    text += "0x" + QByteArray::number(row[x], 16).rightJustified(8, '0') + "u,";
                }
            }
            text += "\n};\n";
        }
        text += "const TPixels s_" + set.Name + "[] = {";
        for (const QImage &image : set.Images)
            text += "{" + QByteArray::number(image.width()) + ", " + Identifier(set, image) + "}, ";
        text += "};\n\n";
    }
    text += "} // namespace\n\nconst TPixelSet PixelSets[] = {\n";
    for (const TSet &set : sets)
        text += "    {\"" + set.Name + "\", " + QByteArray::number(set.Images.size()) + ", s_" +
                set.Name + "},\n";
    text += "};\nconst int PixelSetCount = " + QByteArray::number(sets.size()) +
            ";\n\n"
            "const TPixelSet *FindPixelSet(const char *name)\n{\n"
            "    for (const TPixelSet &set : PixelSets)\n"
            "        if (std::strcmp(set.Name, name) == 0)\n"
            "            return &set;\n"
            "    return nullptr;\n}\n";

    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return Fail("cannot write", output);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::vector<TSet> sets;
    TSet window;
    window.Name = "window";
    bool icons = false;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (std::strcmp(argv[i], "--icon") == 0) {
            icons = true;
        } else if (icons) {
            if (!ReadIcon(path, window))
                return 1;
        } else {
            sets.emplace_back();
            if (!ReadPicture(path, sets.back()))
                return 1;
        }
    }
    std::sort(window.Images.begin(), window.Images.end(),
              [](const QImage &a, const QImage &b) { return a.width() < b.width(); });
    sets.push_back(window);
    return Write(QFile::decodeName(argv[1]), sets) ? 0 : 1;
}
