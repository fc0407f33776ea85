/*
 * Builds printable test cards. ReportTestCardWindow takes a test id and creates a TestingProcess
 * for it. On Report it calls buildTestCard with the chosen question count and shuffle flag.
 * Progress goes to one shared ReportProgressWindow, and the build callback polls that window's
 * stop flag. The finished HTML goes to the hook set for tests, or else to the text document
 * viewer. Each window is kept in a QPointer static and is created again if it was deleted. setTest
 * must come before print, which does nothing without a process.
 */
#include "gui/testing/ReportTestCardWindow.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "gui/library/DocumentViewers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// A function-local static is built on first use; it stays empty until setCardHook stores a
// function.
std::function<void(const QString&)>& cardHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

ReportProgressWindow::ReportProgressWindow() : AbstractForm(nullptr)
{
    setObjectName(QStringLiteral("ReportProgressWindow"));
    setWindowTitle(tr("Идет печать..."));
    // A tool window with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_caption = new QLabel(tr("Заголовок отчета"), central);
    QFont big = m_caption->font();
    big.setPointSize(big.pointSize() + 4);
    m_caption->setFont(big);
    m_info = new QLabel(tr("Ход процесса"), central);
    m_info->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(central);
    m_bar->setRange(0, 100);
    m_stop = new QPushButton(tr("&Стоп"), central);
    m_stop->setDefault(true);
    // The flag is read by breakSignaled, so the running build sees the stop at its next progress
    // callback.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_stopped = true;
        hide();
    });
    layout->addWidget(m_caption);
    layout->addWidget(m_info);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop, 0, Qt::AlignCenter);
    setCentralWidget(central);
    auto* stopKeys = new QAction(this);
    // Both Escape and Return press Stop, even when the focus is elsewhere in the window.
    stopKeys->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return)});
    connect(stopKeys, &QAction::triggered, m_stop, &QPushButton::click);
    addAction(stopKeys);
    resize(420, 160);
}

ReportProgressWindow* ReportProgressWindow::instance()
{
    // QPointer becomes null if the window is deleted, so the next call creates a new one; the
    // window has no parent.
    static QPointer<ReportProgressWindow> window;
    if (!window)
        window = new ReportProgressWindow;
    return window;
}

void ReportProgressWindow::showProgress(const QString& title, const QString& info, int position)
{
    // Each progress step clears the flag first. A Stop click processed by this call's
    // processEvents or by breakSignaled's still comes after the clear, so it is seen.
    m_stopped = false;
    m_caption->setText(title);
    m_info->setText(info);
    // Out-of-range positions are clamped: 130 shows 100, and -5 shows 0.
    m_bar->setValue(std::clamp(position, 0, 100));
    // The window is centred only when it appears, so one the user moved during a report stays
    // where it is.
    if (!isVisible()) {
        centreOnOwner(this, ownerWindow(this));
    }
    show();
    // The build runs on the GUI thread; processing events here repaints the window and lets a Stop
    // click arrive.
    QApplication::processEvents();
}

bool ReportProgressWindow::breakSignaled()
{
    QApplication::processEvents();
    return m_stopped;
}

void ReportTestCardWindow::setCardHook(std::function<void(const QString&)> hook)
{
    cardHook() = std::move(hook);
}

ReportTestCardWindow::ReportTestCardWindow(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("ReportTestCardWindow"));
    setWindowTitle(tr("Тест-анкета"));
    setStorageActive(false);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(tr("Тест-анкета"), central);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(tr("Тест:"), central));
    m_test = new QLineEdit(central);
    m_test->setReadOnly(true);
    layout->addWidget(m_test);
    auto* conditions = new QGroupBox(tr("Условия тестирования"), central);
    auto* form = new QFormLayout(conditions);
    m_maxQty = new QSpinBox(conditions);
    m_maxQty->setAlignment(Qt::AlignRight);
    form->addRow(tr("Максимальное количество вопросов:"), m_maxQty);
    m_random = new QCheckBox(tr("Перемешать вопросы"), conditions);
    form->addRow(m_random);
    layout->addWidget(conditions);
    auto* buttons = new QDialogButtonBox(central);
    m_report = buttons->addButton(tr("&Отчет"), QDialogButtonBox::AcceptRole);
    m_report->setObjectName(QStringLiteral("Report"));
    m_report->setToolTip(tr("Получить отчет"));
    m_report->setDefault(true);
    buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportTestCardWindow::print);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    setCentralWidget(central);
    resize(420, 300);
}

ReportTestCardWindow::~ReportTestCardWindow() = default;

void ReportTestCardWindow::keyPressEvent(QKeyEvent* event)
{
    // What the fields leave unhandled, as in a dialog.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        AbstractForm::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a focused button, such as Cancel, presses that button; anywhere else it presses
        // Report.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            m_report->click();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        AbstractForm::keyPressEvent(event);
    }
}

void ReportTestCardWindow::setTest(int testId)
{
    // Each call replaces the previous process, since the dialog is reused for every test.
    m_process = TestingProcess::createTest(*g_content, testId);
    m_test->setText(m_process->courseName());
    const int count = m_process->stepCount();
    // A process with no steps allows up to 999 questions but starts the spin box at 0.
    m_maxQty->setMaximum(count > 0 ? count : 999);
    m_maxQty->setValue(count);
}

void ReportTestCardWindow::print()
{
    // Without setTest there is nothing to build.
    if (!m_process)
        return;
    ReportProgressWindow* progress = ReportProgressWindow::instance();
    const QString title = tr("Тест-анкета");
    try {
        m_lastCard =
            buildTestCard(*m_process, m_maxQty->value(), m_random->isChecked(), [&](int percent) {
                progress->showProgress(title, tr("Генерация отчета"), percent);
                return !progress->breakSignaled();
            });
    } catch (const EBreakSignaledException&) {
        progress->hide();
        return;
    }
    progress->hide();
    // m_lastCard is stored before it is handed on, so tests can read it through lastCard either
    // way.
    if (cardHook())
        cardHook()(m_lastCard);
    else
        showTextDocument({m_lastCard}, title);
}

void showTestCard(int testId)
{
    // The dialog has no parent, so it is scheduled for deletion when the application is about to
    // quit.
    static QPointer<ReportTestCardWindow> window;
    if (!window) {
        window = new ReportTestCardWindow(nullptr);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->setTest(testId);
    window->showModal();
}

} // namespace zarvic::gui
