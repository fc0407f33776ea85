/*
 * Paints a grid of caption/value rows. Its height is fixed to 22 pixels per row (21 for the row
 * and 1 for the line under it), recomputed whenever the rows are set.
 */
#include "gui/widgets/InfoPanel.h"

#include <QPainter>

namespace zarvic::gui {

InfoPanel::InfoPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Three rows high before any rows are set.
    setFixedHeight(3 * (21 + 1));
}

void InfoPanel::setRows(const QList<QPair<QString, QString>>& rows)
{
    m_rows = rows;
    // At least one row high: no rows gives 22 pixels, and three rows give 66.
    setFixedHeight(int(std::max<qsizetype>(1, rows.size())) * (21 + 1));
    update();
}

void InfoPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int columnWidth = 100;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QRect line(0, row * 22, width(), 21);
        // Even rows (0, 2, …) get the button colour.
        if (row % 2 == 0)
            p.fillRect(line, palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(line.bottomLeft() + QPoint(0, 1), line.bottomRight() + QPoint(0, 1));
        p.drawLine(columnWidth, line.top(), columnWidth, line.bottom());
        p.setPen(palette().text().color());
        p.drawText(QRect(2, line.top() + 2, columnWidth - 4, 19), Qt::AlignLeft | Qt::AlignVCenter,
                   m_rows[row].first);
        // A value wider than its column is cut with an ellipsis at the right.
        p.drawText(QRect(columnWidth + 2, line.top() + 2, width() - columnWidth - 4, 19),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_rows[row].second, Qt::ElideRight,
                                            width() - columnWidth - 4));
    }
}

} // namespace zarvic::gui
