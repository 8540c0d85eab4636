// HTML report to PDF through QTextDocument and QPdfWriter.
#include "app/still/report_pdf.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include "app/still/headless_gui.h"

bool WriteHtmlReportPdfQt(const std::string& html, const std::string& path, std::string* error)
{
    CHeadlessGui gui;
    const QString text = QString::fromStdString(html);
    QTextDocument doc;
    // The inline pictures, registered under their own data: addresses.
    static const QRegularExpression kSrc(QStringLiteral("src=\"(data:image/[a-z]+;base64,([A-Za-z0-9+/=]+))\""));
    for (auto it = kSrc.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QImage image;
        if (image.loadFromData(QByteArray::fromBase64(m.captured(2).toLatin1())))
            doc.addResource(QTextDocument::ImageResource, QUrl(m.captured(1)), image);
    }
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Verification report"));
    doc.setHtml(text);
    // Lay out at a page width of about 700 CSS pixels, scaled to the page.
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    const double scale = double(page.width()) / 700.0;
    doc.setPageSize(QSizeF(700.0, double(page.height()) / scale));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    const int pages = doc.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -p * doc.pageSize().height());
        doc.drawContents(&painter, QRectF(0, p * doc.pageSize().height(), doc.pageSize().width(), doc.pageSize().height()));
        painter.restore();
    }
    const bool ok = painter.end();
    if (!ok && error)
        *error = "cannot finish " + path;
    return ok;
}
