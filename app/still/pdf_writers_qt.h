// The Qt PDF writers as a PDF_WRITERS table: exported by the print module,
// and named by the window, which links them.
#pragma once

#include "app/still/pdf_output.h"

const PDF_WRITERS* QtPdfWriters();
