// Printing the held picture with Qt.
#include "app/still/print_page.h"
#include "app/still/headless_gui.h"

#include <QGuiApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/still/print_layout.h"
#include "app/still/snapshot_picture.h"

namespace {

// Tahoma where installed, else a free bold sans serif.
QString PageFontFamily()
{
    static const QString family =
        QFontDatabase::families().contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                      : QStringLiteral("DejaVu Sans");
    return family;
}

// A bold font whose cell (ascent + descent) is f.height device pixels and
// whose average character is f.width wide, as a printer font of that height
// and width is.
QFont PageFont(const PAGE_FONT& f, QPaintDevice* device)
{
    QFont font(PageFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(1, f.height));
    const QFontMetricsF first(font, device);
    const double cell = first.ascent() + first.descent();
    if (cell > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.height * f.height / cell))));
    const QFontMetricsF sized(font, device);
    if (sized.averageCharWidth() > 0 && f.width > 0)
        font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * f.width / sized.averageCharWidth())), 1, 4000));
    return font;
}

QRect ToQRect(const PAGE_RECT& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

void PaintPrintPage(QPainter& painter, const PRINT_PAGE_LAYOUT& layout, const CSnapshotPicture& picture)
{
    QPaintDevice* device = painter.device();
    const QFont headingFont = PageFont(layout.headingFont, device);
    const QFont textFont = PageFont(layout.textFont, device);
    painter.setPen(QPen(Qt::black, layout.penWidth, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    for (const PAGE_TEXT& t : layout.texts) {
        painter.save();
        painter.setFont(t.heading ? headingFont : textFont);
        painter.setClipRect(ToQRect(t.rect));
        const int align = (t.align == PageTextAlign::Centre ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
        painter.drawText(ToQRect(t.rect), align | Qt::TextSingleLine, QString::fromUtf8(t.text.c_str()));
        painter.restore();
    }
    for (const PAGE_LINE& l : layout.lines)
        painter.drawLine(l.x1, l.y1, l.x2, l.y2);

    if (!picture.Ready())
        return;
    const int w = picture.Width(), h = picture.Height();
    const int crop = StillTopCrop(w, h);
    const QImage image(picture.Bgr(), w, h, w * 3, QImage::Format_BGR888);
    painter.drawImage(ToQRect(layout.picture), image, QRect(0, crop, w, h - crop));
}

bool PrintStillPage(QPrinter& printer, const STILL_INPUT& input, const TextLookup& lookup)
{
    std::unique_ptr<CSnapshotPicture> picture(new (std::nothrow) CSnapshotPicture);
    if (!picture || !picture->Create() ||
        !picture->Prepare(input.held, input.width, input.height, input.format))
        return false;
    printer.setDocName(QStringLiteral("Image Print"));
    printer.setFromTo(1, 1);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const PRINT_TEXTS texts = MakePrintTexts(lookup, input.timeText, input.cameraText, input.modeText);
    PaintPrintPage(painter, MakePrintPageLayout(printer.logicalDpiX(), printer.logicalDpiY(), texts), *picture);
    return painter.end();
}

int PrintHeldPicture(QWidget* parent, const STILL_INPUT& input, const TextLookup& lookup)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // Printing to a PDF file is offered: on many desktops it is the only printer.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    if (!PrintStillPage(printer, input, lookup)) {
        QMessageBox::warning(parent, QString(), QStringLiteral("The picture could not be printed."));
        return -1;
    }
    return 1;
}

bool PrintStillPageToPdfQt(const std::string& path, const STILL_INPUT& input, const TextLookup& lookup,
                           std::string* error)
{
    CHeadlessGui gui;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    const bool printed = PrintStillPage(printer, input, lookup);
    if (!printed && error)
        *error = "cannot print the picture into " + path;
    return printed;
}
