/*
 * Builds a one-line find bar that starts hidden and never searches by itself. It emits
 * searchRequested and the owner answers with showResult. Typing searches forward; the buttons, and
 * Enter or F3 in the field, search in either direction, with Shift meaning backward. close hides
 * the bar, clears the count and emits an empty search so the owner removes its marks. Keys are
 * caught by an event filter on the field only, so they work while the field has focus.
 */
#include "gui/web/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace zarvic::gui {

FindBar::FindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    // One line high: the page above it takes whatever height the window has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    auto* label = new QLabel(tr("Найти на странице:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("FindText"));
    m_edit->setClearButtonEnabled(true);
    label->setBuddy(m_edit);
    auto* previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    previous->setText(tr("▲ Назад"));
    previous->setToolTip(tr("Предыдущее совпадение (Shift+Enter, Shift+F3)"));
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setText(tr("▼ Дальше"));
    next->setToolTip(tr("Следующее совпадение (Enter, F3)"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_count->setMinimumWidth(120);
    auto* closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("✕"));
    closeButton->setToolTip(tr("Закрыть (Esc)"));
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_count);
    layout->addWidget(closeButton);

    // Every edit searches again from the current match, including the clear button. Emptying the
    // field sends an empty text, which clears the marks.
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit searchRequested(text, false); });
    connect(previous, &QToolButton::clicked, this, [this] { emit searchRequested(text(), true); });
    connect(next, &QToolButton::clicked, this, [this] { emit searchRequested(text(), false); });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    m_edit->installEventFilter(this);
    // Stays hidden until open() is called.
    hide();
}

void FindBar::open()
{
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
    // After close() cleared the marks, reopening with the old text repeats the search so the marks
    // and count come back.
    if (!m_edit->text().isEmpty())
        emit searchRequested(m_edit->text(), false);
}

void FindBar::close()
{
    hide();
    m_count->clear();
    emit searchRequested(QString(), false);
    // Without this the focus would stay on the hidden field, and the viewer would not get its
    // keys.
    if (parentWidget())
        parentWidget()->setFocus();
}

QString FindBar::text() const
{
    return m_edit->text();
}

void FindBar::showResult(int active, int total)
{
    // An empty field shows nothing, whatever total was reported. Otherwise active 3 of total 12
    // reads "3 из 12".
    if (text().isEmpty())
        m_count->clear();
    else if (total == 0)
        m_count->setText(tr("Не найдено"));
    else
        m_count->setText(tr("%1 из %2").arg(active).arg(total));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the override turns Esc into a key press for the field. Without it, a window
    // shortcut on Esc would act first.
    if (watched == m_edit && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept(); // Esc closes the bar, not the window around it
        return true;
    }
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift reverses the direction, so Shift+Enter and Shift+F3 go to the previous match. Both
        // Return and the keypad Enter count.
        const bool backward = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            emit searchRequested(text(), backward);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zarvic::gui
