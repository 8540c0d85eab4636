// The print module's one export: the Qt PDF writers (see pdf_output.h).
#include "app/still/pdf_writers_qt.h"

extern "C" __attribute__((visibility("default"))) const PDF_WRITERS* QuorvexPdfWriters()
{
    return QtPdfWriters();
}
