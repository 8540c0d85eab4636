// A report page written as HTML, laid out by Qt's rich text and written
// through QPdfWriter as an A4 PDF. Needs no display (see CHeadlessGui).
// Pictures given as data: URIs of JPEG or PNG are drawn. Callers outside
// the Qt parts use WriteHtmlReportPdf of pdf_output.h.
#pragma once

#include <string>

bool WriteHtmlReportPdfQt(const std::string& html, const std::string& path, std::string* error);
