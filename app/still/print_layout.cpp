// The printed page's layout.
#include "app/still/print_layout.h"

#include <algorithm>
#include <cstdint>

#include "app/clipfiles/frame_header.h"

namespace {

// Page units: 1/600 inch.
constexpr int kHeadingFontHeight = 150, kHeadingFontWidth = 100;
constexpr int kTextFontHeight = 100, kTextFontWidth = 50;

size_t Utf8CutPoint(const std::string& s, size_t limit)
{
    if (s.size() <= limit)
        return s.size();
    size_t cut = limit;
    // Back up over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

std::string PrintLine(const std::string& label, const std::string& value)
{
    const std::string line = label + " " + value;
    return line.substr(0, Utf8CutPoint(line, kPrintLineMaxBytes));
}

PRINT_TEXTS MakePrintTexts(const TextLookup& lookup, const std::string& timeText, const std::string& cameraText,
                           const std::string& modeText)
{
    PRINT_TEXTS t;
    t.heading = LookupText(lookup, "MAIN", "IMAGE_PRINT");
    t.timeLine = PrintLine(LookupText(lookup, "JPEGPREVIEW", "TIME"), timeText);
    t.cameraLine = PrintLine(LookupText(lookup, "JPEGPREVIEW", "CHANNEL"), cameraText);
    t.modeLine = PrintLine(LookupText(lookup, "MAIN", "RECODINGMODE"), modeText);
    return t;
}

PRINT_PAGE_LAYOUT MakePrintPageLayout(int dpiX, int dpiY, const PRINT_TEXTS& texts)
{
    PRINT_PAGE_LAYOUT p;
    p.sx = static_cast<float>(dpiX) / 600.0f;
    p.sy = static_cast<float>(dpiY) / 600.0f;
    const auto X = [&](int u) { return static_cast<int>(static_cast<float>(u) * p.sx); };
    const auto Y = [&](int v) { return static_cast<int>(static_cast<float>(v) * p.sy); };
    const auto Rect = [&](int l, int t, int r, int b) { return PAGE_RECT{X(l), Y(t), X(r), Y(b)}; };
    const auto Line = [&](int x1, int y1, int x2, int y2) { return PAGE_LINE{X(x1), Y(y1), X(x2), Y(y2)}; };

    p.headingFont = {Y(kHeadingFontHeight), X(kHeadingFontWidth)};
    p.textFont = {Y(kTextFontHeight), X(kTextFontWidth)};
    p.penWidth = std::max(1, std::min(X(1), Y(1)));

    p.lines = {
        Line(1100, 730, 3600, 730),  // underlines of the heading
        Line(1100, 750, 3600, 750),
        Line(280, 980, 4320, 980),  // the picture's frame
        Line(4320, 980, 4320, 4020),
        Line(4320, 4020, 280, 4020),
        Line(280, 4020, 280, 980),
        Line(50, 6600, 50 + 4450, 6600),  // bottom rule
    };
    p.texts = {
        {Rect(1100, 570, 3600, 770), true, PageTextAlign::Centre, texts.heading},
        {Rect(1800, 4050, 4320, 4180), false, PageTextAlign::Right, texts.timeLine},
        {Rect(1800, 4200, 4320, 4330), false, PageTextAlign::Right, texts.cameraLine},
        {Rect(1800, 4350, 4320, 4480), false, PageTextAlign::Right, texts.modeLine},
    };
    p.picture = PAGE_RECT{X(300), Y(1000), X(300) + X(4000), Y(1000) + Y(3000)};
    return p;
}

int StillTopCrop(int w, int h)
{
    return w > 0 && h > 0 ? PalTopCrop(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) : 0;
}
