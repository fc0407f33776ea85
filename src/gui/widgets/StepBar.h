#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace zarvic::gui {

// The row of commands under a learning window's page: the back and forward arrows on the left,
// then the help, go-on ("Дальше") and close buttons on the right. A window adds its own
// commands beside the arrows or before the help button.
class StepBar : public QWidget
{
    Q_OBJECT
public:
    // `margin`: the space left and right of the row.
    StepBar(QWidget* parent, int margin);

    QToolButton* prevButton() const { return m_prev; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* helpButton() const { return m_help; }
    QPushButton* goNextButton() const { return m_goNext; }
    QPushButton* closeButton() const { return m_close; }

    // Puts `widget` after the arrows (and what was added there before), `spacing` away.
    void addLeft(QWidget* widget, int spacing = 0);
    // Puts `widget` before the help button (after what was added there before).
    void addRight(QWidget* widget);

private:
    QHBoxLayout* m_row;
    int m_leftEnd = 2; // where the next left-hand widget goes in the row
    QToolButton* m_prev;
    QToolButton* m_next;
    QPushButton* m_help;
    QPushButton* m_goNext;
    QPushButton* m_close;
};

} // namespace zarvic::gui
