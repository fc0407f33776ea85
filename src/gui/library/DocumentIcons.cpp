/*
 * Draws the library's document icons in code and hands them out by file type. kindOf maps a
 * FILETYPE string, trimmed and in any letter case, to one of five kinds. drawSheet paints one kind
 * at one pixel size, working in a 32-unit square. documentIcon builds, on its first call, one
 * QIcon per kind holding pixmaps at 16, 24, 32 and 48 pixels, and from then on returns references
 * into that shared array.
 */
#include "gui/library/DocumentIcons.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <array>

namespace zarvic::gui {

namespace {
// The values index the colours and letters tables in drawSheet and the icon array, so their order
// must match those tables. dkKindCount is the number of kinds, not a kind.
enum DocumentKind
{
    dkWebPage,
    dkPdf,
    dkText,
    dkWordProcessor,
    dkOther,
    dkKindCount
};

DocumentKind kindOf(const QString& fileType)
{
    // Trimming and upper-casing make " pdf " and "Pdf" both PDF; an empty or unknown type falls
    // through to dkOther.
    const QString type = fileType.trimmed().toUpper();
    if (type == QLatin1String("HTM") || type == QLatin1String("HTML") ||
        type == QLatin1String("MHT"))
        return dkWebPage;
    if (type == QLatin1String("PDF"))
        return dkPdf;
    if (type == QLatin1String("TXT"))
        return dkText;
    if (type == QLatin1String("DOC") || type == QLatin1String("DOCX") ||
        type == QLatin1String("DOT") || type == QLatin1String("RTF") ||
        type == QLatin1String("ODT"))
        return dkWordProcessor;
    return dkOther;
}

// A sheet with a folded corner and lines of text; a coloured band with the kind's letters below,
// except for other files.
QPixmap drawSheet(int size, DocumentKind kind)
{
    static const QColor colours[] = {QColor(0x00, 0x6f, 0xd8), QColor(0xd3, 0x2f, 0x2f),
                                     QColor(0x5f, 0x63, 0x68), QColor(0x2b, 0x57, 0x9a),
                                     QColor(0x9a, 0x9a, 0x9a)};
    static const char* const letters[] = {"HTML", "PDF", "TXT", "DOC", ""};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 32 x 32 unit space scaled to the pixmap: at size 16 one unit is half a pixel,
    // and at 48 one and a half.
    painter.scale(size / 32.0, size / 32.0);
    // The sheet, 22 x 30 units, its top right corner folded.
    QPainterPath sheet;
    sheet.moveTo(5.5, 1.5);
    sheet.lineTo(20.5, 1.5);
    sheet.lineTo(27.5, 8.5);
    sheet.lineTo(27.5, 30.5);
    sheet.lineTo(5.5, 30.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(20.5, 1.5);
    fold.lineTo(20.5, 8.5);
    fold.lineTo(27.5, 8.5);
    painter.setBrush(QColor(0xe4, 0xe4, 0xe4));
    painter.drawPath(fold);
    const QColor colour = colours[kind];
    // Text lines take a lighter shade of the kind's colour; other files get grey lines.
    painter.setPen(QPen(kind == dkOther ? QColor(0xb0, 0xb0, 0xb0) : colour.lighter(130), 1.6));
    // Other files get five lines filling the sheet, at y = 7, 11, 15, 19 and 23. The rest get two,
    // at 7 and 11, above the band that starts at 17. The first line always stops at x = 18, the
    // rest at 24.
    const int lines = kind == dkOther ? 5 : 2;
    for (int i = 0; i < lines; ++i)
        painter.drawLine(QPointF(9, 7 + 4 * i), QPointF(i == 0 ? 18 : 24, 7 + 4 * i));
    if (kind != dkOther) {
        const QRectF band(1, 17, 30, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(band, 2, 2);
        QFont font;
        font.setBold(true);
        // The four letters of HTML get 8-unit letters, smaller than the 10 of the three-letter
        // labels, so they fit the 30-unit band.
        font.setPixelSize(kind == dkWebPage ? 8 : 10);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, QLatin1String(letters[kind]));
    }
    return pixmap;
}
} // namespace

const QIcon& documentIcon(const QString& fileType)
{
    // Made on first use and kept to the end of the process: pixmaps must not outlive the
    // application object, which a static's destructor would.
    static const auto* const icons = [] {
        auto* made = new std::array<QIcon, dkKindCount>;
        for (int kind = 0; kind < dkKindCount; ++kind) {
            // Each icon carries four sizes, so QIcon can pick the pixmap closest to a view's icon
            // size, such as the tree's 32.
            for (int size : {16, 24, 32, 48})
                (*made)[size_t(kind)].addPixmap(drawSheet(size, DocumentKind(kind)));
        }
        return made;
    }();
    // Every call for the same kind returns the same object, so all views share its pixmaps.
    return (*icons)[size_t(kindOf(fileType))];
}

} // namespace zarvic::gui
