// The Qt PDF writers' table.
#include "app/still/pdf_writers_qt.h"

#include "app/still/print_page.h"
#include "app/still/report_pdf.h"

const PDF_WRITERS* QtPdfWriters()
{
    static const PDF_WRITERS writers{kPdfWritersVersion, &WriteHtmlReportPdfQt, &PrintStillPageToPdfQt};
    return &writers;
}
