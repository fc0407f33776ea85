/*
 * Computes the grid from the area size; calculateBounds must follow setColumns, because the width
 * and the position lists are rebuilt only there.
 */
#include "gui/widgets/Layout.h"

namespace zarvic::gui {

void Layout::setColumns(int columns)
{
    if (columns >= 1 && columns <= 4)
        m_columns = columns;
}

void Layout::calculateBounds(int width, int height)
{
    m_controlWidth = (width - 2 * leftRightMargin - (m_columns - 1) * columnSpacing) / m_columns;
    // With default sizes each line takes 42 pixels, so a height of 200 gives (200 - 12 - 4) / 42 =
    // 4 lines; too small an area gives none.
    m_controlLines = std::max(0, (height - topMargin - bottomMargin) / controlSpacing());
    m_labelPositions.clear();
    m_entryPositions.clear();
    m_columnPositions.clear();
    for (int a = 0; a < m_controlLines; ++a) {
        m_labelPositions += QString::number(labelTop(a)) + QLatin1Char(';');
        m_entryPositions += QString::number(entryTop(a)) + QLatin1Char(';');
    }
    for (int c = 0; c < m_columns; ++c)
        m_columnPositions += QString::number(getColumnPosition(c)) + QLatin1Char(';');
}

} // namespace zarvic::gui
