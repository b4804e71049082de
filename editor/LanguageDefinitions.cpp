#include "editor/LanguageDefinition.h"

// The three language definitions, row for row in their design order.

namespace {

const TSysColor BtnFace = TSysColor::ButtonFace;

std::vector<TSciLangItem> MakeLanguages()
{
    std::vector<TSciLangItem> list;

    list.push_back({"null", "null", 5,
                    {
                        {33, "LineNumbers", "", 0, false, false, false, Rgb(0x000080), Sys(BtnFace)},
                        {34, "Ok Braces", "", 0, true, false, false, Rgb(0xFFFF00), {}},
                        {35, "Bad Braces", "", 0, true, false, false, Rgb(0xFF0000), {}},
                        {36, "Control Chars", "", 0, false, false, false, Rgb(0x000000), Rgb(0xC0C0C0)},
                        {37, "Indent Guide", "", 0, false, false, false, Rgb(0x808080), {}},
                    },
                    {}});
    return list;
}

} // namespace

const std::vector<TSciLangItem> &DesignLanguageList()
{
    static const std::vector<TSciLangItem> list = MakeLanguages();
    return list;
}
