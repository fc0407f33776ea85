/*
 * Prints the page a NavigatorFrame shows. It asks the frame for a PDF laid out with the printer's
 * page layout, then either writes those bytes straight to the target PDF file or rasterises each
 * page with QPdfDocument and paints the images on the printer. showPrintPreview sets up a printer
 * with NavigatorFrame::printLayout() margins and sends every preview paint request through
 * printPage.
 */
#include "gui/library/PagePrinting.h"

#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/MessageDialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>

namespace zarvic::gui {

namespace {
// The pictures of a print preview are kept in memory: a coarser picture is enough there.
bool isPreview(QPrinter& printer)
{
    // A preview dialog paints through a picture engine, which is how the preview is told apart
    // from a real device.
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a short or failed write leaves any existing
    // file untouched.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Paints the pages of `pdf`, laid out on `layout`, on the printer: of each page the part inside
// the margins, into the printer's page.
bool paintPages(const QByteArray& pdf, const QPageLayout& layout, QPrinter& printer)
{
    // QBuffer needs a non-const byte array, hence the copy.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return false;
    // A 600 dpi printer gets 300; a 300 dpi preview gets 150.
    const qreal dpi = std::min<qreal>(printer.resolution(), isPreview(printer) ? 150 : 300);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const QPageRanges ranges = printer.pageRanges();
    // When the printer makes copies itself, the pages are painted once; otherwise they are
    // repeated copyCount times.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = 0; i < document.pageCount(); ++i) {
            // Page ranges are 1-based, the document's pages 0-based.
            if (!ranges.isEmpty() && !ranges.contains(i + 1))
                continue;
            if (painter.isActive() && !printer.newPage())
                return false;
            // The painter starts on the first selected page. If the ranges select nothing, it
            // never starts and the result is true.
            if (!painter.isActive() && !painter.begin(&printer))
                return false;
            const QSizeF points = document.pagePointSize(i);
            // An A4 page of 595×842 points at 300 dpi renders as about 2479×3508 pixels.
            const QImage image = document.render(i, (points * dpi / 72.0).toSize());
            if (image.isNull())
                return false;
            const qreal scale = qreal(image.width()) / points.width();
            // The margins, in points, are cut off the page; scale turns them into image pixels,
            // e.g. 36 points at 300 dpi is 150 pixels.
            const QRectF source = QRectF(QPointF(0, 0), points).marginsRemoved(margins);
            const QRectF inside(source.topLeft() * scale, source.size() * scale);
            QSizeF size = inside.size();
            // The cropped part grows or shrinks to fit the printable area, keeping its aspect
            // ratio, anchored at the top left.
            size.scale(target.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(target.topLeft(), size), image, inside);
        }
    }
    return !painter.isActive() || painter.end();
}
} // namespace

bool printPage(NavigatorFrame& frame, QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QByteArray pdf = frame.printPdf(layout);
    if (pdf.isEmpty())
        return false;
    // Only a plain file print of every page, one copy, can take the browser's PDF bytes as they
    // are.
    if (!isPreview(printer) && printer.outputFormat() == QPrinter::PdfFormat &&
        !printer.outputFileName().isEmpty() && printer.pageRanges().isEmpty() &&
        printer.copyCount() == 1)
        return writeFile(printer.outputFileName(), pdf);
    return paintPages(pdf, layout, printer);
}

void showPrintPreview(NavigatorFrame& frame, QWidget* owner)
{
    QPrinter printer(QPrinter::ScreenResolution);
    // The printer is set to 300 dpi so rasterised pages reach the 300 dpi cap outside the preview.
    printer.setResolution(300);
    const QPageLayout layout = NavigatorFrame::printLayout();
    printer.setPageMargins(layout.margins(), layout.units());
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &frame, [&frame](QPrinter* target) {
            // Failures while previewing stay silent; only real printing tells the learner.
            if (!printPage(frame, *target) && !isPreview(*target))
                informUser(
                    QCoreApplication::translate("PagePrinting", "Не удалось напечатать страницу"),
                    mkError);
        });
    preview.exec();
}

} // namespace zarvic::gui
