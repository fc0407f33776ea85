/*
 * Lays out a fixed-height row: two arrow tool buttons, a stretch, then help, the default go-on
 * button and close. addLeft and addRight insert extra widgets at tracked positions within that
 * row.
 */
#include "gui/widgets/StepBar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace zarvic::gui {

StepBar::StepBar(QWidget* parent, int margin) : QWidget(parent)
{
    setFixedHeight(54);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(margin, 6, margin, 6);
    auto arrow = [this](const char* name, Qt::ArrowType type, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(type);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_prev = arrow("bnPrev", Qt::LeftArrow, tr("Перейти назад"));
    m_next = arrow("bnNext", Qt::RightArrow, tr("Перейти дальше"));
    m_help = new QPushButton(tr("Справка"), this);
    m_goNext = new QPushButton(tr("Дальше"), this);
    m_goNext->setObjectName(QStringLiteral("bnGoNext"));
    m_goNext->setDefault(true);
    m_close = new QPushButton(tr("Вы&ход"), this);
    m_close->setToolTip(tr("Закрыть"));
    m_row->addWidget(m_prev);
    m_row->addWidget(m_next);
    m_row->addStretch(1);
    m_row->addWidget(m_help);
    m_row->addWidget(m_goNext);
    m_row->addWidget(m_close);
}

void StepBar::addLeft(QWidget* widget, int spacing)
{
    // m_leftEnd starts at 2, just after the arrows, and grows once for the spacing and once for
    // the widget; e.g. addLeft(w, 4) puts the spacing at 2, w at 3, and the next widget at 4.
    if (spacing > 0)
        m_row->insertSpacing(m_leftEnd++, spacing);
    m_row->insertWidget(m_leftEnd++, widget);
}

void StepBar::addRight(QWidget* widget)
{
    // Inserts at the help button's current index, so later widgets land after earlier ones and
    // just before help.
    m_row->insertWidget(m_row->indexOf(m_help), widget);
}

} // namespace zarvic::gui
