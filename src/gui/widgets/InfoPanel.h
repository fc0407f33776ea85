#pragma once

#include <QStringList>
#include <QWidget>

namespace zarvic::gui {

// The information grid under a step page: rows of a caption and a value, 21 pixels high, the
// first column 100 pixels wide, rows 0 and 2 on the button-face colour.
class InfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InfoPanel(QWidget* parent = nullptr);
    void setRows(const QList<QPair<QString, QString>>& rows);
    const QList<QPair<QString, QString>>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPair<QString, QString>> m_rows;
};

} // namespace zarvic::gui
