// Printing the held picture: the page of print_layout.h drawn with Qt on a
// printer, through the print dialog or headless into a PDF file.
#pragma once

#include <string>

#include "app/still/still_input.h"
#include "app/still/text_lookup.h"

class QPainter;
class QPrinter;
class QWidget;
class CSnapshotPicture;
struct PRINT_PAGE_LAYOUT;

// Draws the page on painter (device pixels, origin at the top left of the
// printable area). picture may be not ready: the frame stays empty.
void PaintPrintPage(QPainter& painter, const PRINT_PAGE_LAYOUT& layout, const CSnapshotPicture& picture);

// Prints one page of the held picture on printer, as the document
// "Image Print". False when the picture cannot be prepared or the printer
// cannot start the document.
bool PrintStillPage(QPrinter& printer, const STILL_INPUT& input, const TextLookup& lookup);

// The File menu's print command: shows the print dialog for one page, then
// prints. 1 after the page was sent, 0 when the user cancelled, -1 when it
// could not be printed (the user has been told).
int PrintHeldPicture(QWidget* parent, const STILL_INPUT& input, const TextLookup& lookup);

// Writes the page into a one-page A4 PDF file (1200 dpi, 1/4 inch
// margins). Needs no display: without a running application it starts one
// on the offscreen platform. False with a reason in *error on failure.
// Callers outside the Qt parts use PrintStillPageToPdf of pdf_output.h.
bool PrintStillPageToPdfQt(const std::string& path, const STILL_INPUT& input, const TextLookup& lookup,
                           std::string* error);
