// A report page written as HTML, laid out by Qt's rich text and written
// through QPdfWriter as an A4 PDF. Needs no display (see CHeadlessGui).
// Pictures given as data: URIs of JPEG or PNG are drawn.
#pragma once

#include <string>

bool WriteHtmlReportPdf(const std::string& html, const std::string& path, std::string* error);
