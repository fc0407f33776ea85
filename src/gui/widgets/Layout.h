#pragma once

#include <QString>

namespace zarvic::gui {

// An invisible grid that places equally wide entry fields in columns and lines, each with a
// caption line above it, from the size of the area it covers.
class Layout
{
public:
    int topMargin = 12;
    int bottomMargin = 4;
    int leftRightMargin = 16;
    int entrySpacing = 7;
    int labelSpacing = 3;
    int entryHeight = 21;
    int columnSpacing = 8;
    int captionHeight = 11;

    int columns() const { return m_columns; }
    // 1 to 4; other values are ignored.
    void setColumns(int columns);
    // Recomputes everything for a client area of `width` x `height`.
    void calculateBounds(int width, int height);
    int getColumnPosition(int column) const
    {
        return column * (m_controlWidth + columnSpacing) + leftRightMargin;
    }
    int controlWidth() const { return m_controlWidth; }
    int controlLines() const { return m_controlLines; }
    // Each number followed by ";".
    const QString& labelPositions() const { return m_labelPositions; }
    const QString& entryPositions() const { return m_entryPositions; }
    const QString& columnPositions() const { return m_columnPositions; }
    int labelTop(int line) const { return line * controlSpacing() + topMargin; }
    int entryTop(int line) const { return labelTop(line) + captionHeight + labelSpacing; }

private:
    int controlSpacing() const { return entryHeight + entrySpacing + captionHeight + labelSpacing; }
    int m_columns = 2;
    int m_controlWidth = 0;
    int m_controlLines = 0;
    QString m_labelPositions;
    QString m_entryPositions;
    QString m_columnPositions;
};

} // namespace zarvic::gui
