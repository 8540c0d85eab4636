// PDF output (the verification and case reports, the printed page) without
// Qt in the caller: the Qt drawing lives in the print module, a shared
// module loaded on first use, so that only the commands that write PDF load
// Qt. A program that links the Qt writers itself (the window) names them
// with UseLinkedPdfWriters and then loads no module.
#pragma once

#include <string>

#include "app/still/still_input.h"
#include "app/still/text_lookup.h"

// What the print module gives (and what a program that links the writers names).
struct PDF_WRITERS {
    int version = 0;  // kPdfWritersVersion
    // An HTML report page laid out as A4 pages (data: URI pictures drawn).
    bool (*htmlReport)(const std::string& html, const std::string& path, std::string* error) = nullptr;
    // The printed page of one picture as a one-page A4 PDF.
    bool (*stillPage)(const std::string& path, const STILL_INPUT& input, const TextLookup& lookup,
                      std::string* error) = nullptr;
};

// Bumped whenever PDF_WRITERS or the types it passes change: a module of
// another build is refused rather than called.
inline constexpr int kPdfWritersVersion = 1;
// The module's file name, found through the program's RUNPATH (installed:
// <prefix>/lib/quorvex), and its one exported function, which returns
// the module's PDF_WRITERS.
inline constexpr const char* kPrintModuleName = "libquorvex-print.so";
inline constexpr const char* kPrintModuleEntry = "QuorvexPdfWriters";
// Names the module's path instead (tests, relocated installs).
inline constexpr const char* kPrintModuleVariable = "QUORVEX_PRINT_MODULE";

// The writers linked into this program; then no module is loaded. Call
// before the first PDF is written.
void UseLinkedPdfWriters(const PDF_WRITERS* writers);

// Writes the HTML report page as PDF. False with a reason in *error on
// failure, a missing or unusable print module included.
bool WriteHtmlReportPdf(const std::string& html, const std::string& path, std::string* error);

// Writes the printed page of the held picture into a one-page A4 PDF file
// (1200 dpi, 1/4 inch margins). False with a reason in *error on failure.
bool PrintStillPageToPdf(const std::string& path, const STILL_INPUT& input, const TextLookup& lookup,
                         std::string* error);
