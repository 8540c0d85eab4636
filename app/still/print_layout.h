// The printed page of a held picture as plain data: every line, text box
// and the picture's place in device pixels of a printer with the given
// resolution. The page is laid out in 1/600 inch; a painter draws it.
#pragma once

#include <string>
#include <vector>

#include "app/still/text_lookup.h"

struct PAGE_RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct PAGE_LINE {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A font's cell height and average character width in device pixels.
struct PAGE_FONT {
    int height = 0;
    int width = 0;
};

enum class PageTextAlign { Centre, Right };  // both vertically centred, one line

struct PAGE_TEXT {
    PAGE_RECT rect;
    bool heading = false;  // heading font, else text font
    PageTextAlign align = PageTextAlign::Right;
    std::string text;      // UTF-8
};

// The four texts of the page, already formatted.
struct PRINT_TEXTS {
    std::string heading;
    std::string timeLine;
    std::string cameraLine;
    std::string modeLine;
};

struct PRINT_PAGE_LAYOUT {
    float sx = 1, sy = 1;      // device pixels per page unit
    PAGE_FONT headingFont, textFont;
    int penWidth = 1;              // device pixels: one page unit, at least one pixel
    std::vector<PAGE_LINE> lines;  // two underlines, the frame's four sides, the bottom rule
    std::vector<PAGE_TEXT> texts;  // heading, time, camera, mode
    PAGE_RECT picture;             // where the picture is stretched to
};

// Longest line of the time, camera and mode texts, in bytes.
inline constexpr size_t kPrintLineMaxBytes = 63;

// "label value", cut to kPrintLineMaxBytes bytes without splitting a UTF-8
// character.
std::string PrintLine(const std::string& label, const std::string& value);

// The page's texts from the language file ("IMAGE_PRINT" and "RECODINGMODE"
// of "MAIN", "TIME" and "CHANNEL" of "JPEGPREVIEW") and the information
// panel's time, camera and mode texts.
PRINT_TEXTS MakePrintTexts(const TextLookup& lookup, const std::string& timeText, const std::string& cameraText,
                           const std::string& modeText);

// The page for a printer of dpiX x dpiY dots per inch (origin at the top
// left of the printable area).
PRINT_PAGE_LAYOUT MakePrintPageLayout(int dpiX, int dpiY, const PRINT_TEXTS& texts);

// Rows of the prepared w x h picture (top row first) left out at the top
// when it is printed or previewed.
int StillTopCrop(int w, int h);
