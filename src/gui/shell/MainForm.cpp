#include "gui/shell/MainForm.h"

#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/TextUtils.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/library/MainLibForm.h"
#include "gui/testing/MainTestingForm.h"
#include "gui/testing/TestingForm.h"
#include "gui/training/MainTrainingForm.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QTabWidget>
#include <QTimer>

namespace zarvic::gui {
using namespace zarvic::core;

MainForm::MainForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(applicationTitle());
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainForm::tabsChange);
    resize(1200, 860);
}

QStringList MainForm::tabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < m_tabs->count(); ++i)
        captions.append(m_tabs->tabText(i));
    return captions;
}

void MainForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        // After the window is on the screen, so messages appear over it.
        QTimer::singleShot(0, this, &MainForm::formShow);
    }
}

void MainForm::formShow()
{
    if (g_content) {
        struct Kind
        {
            bool present;
            QString key;
            QString caption;
        };
        const Kind kinds[] = {
            {g_content->isCourseContent(), QStringLiteral("training"), tr("Обучение")},
            {g_content->isTestContent(), QStringLiteral("testing"), tr("Тестирование")},
            {g_content->isDocContent(), QStringLiteral("library"), tr("Библиотека")},
        };
        for (const Kind& kind : kinds) {
            if (!kind.present)
                continue;
            QWidget* page = nullptr;
            if (kind.key == QLatin1String("library"))
                page = new MainLibForm(m_tabs);
            else if (kind.key == QLatin1String("training"))
                page = new MainTrainingForm(m_tabs);
            else
                page = new MainTestingForm(m_tabs);
            m_tabs->addTab(page, kind.caption);
        }
    }
    tabsChange();
    armSplashClose();
    emit tabsShown();

    const int since = g_content ? g_content->config.asInteger(QStringLiteral("SINCE")) : 0;
    if (double(since) + 90.0 < nowDays()) {
        DesktopServices::openUrl(QUrl(ProgramSettings::publisherSite()));
        informUser(tr(
            "Внимание! Этот контент создан более 90 дней назад и скорее всего является устаревшим! "
            "Обратитесь в Агентство Kestrin за обновлением"));
    }
    if (m_tabs->count() == 0)
        informUser(tr("Внимание! Нет ни курсов ни тестов ни материалов библиотеки!"));
    else
        m_tabs->setCurrentIndex(0);
    // A test of a run that died is offered once the window is up.
    QTimer::singleShot(0, this, [] {
        try {
            recoverInterruptedAttempts();
        } catch (const std::exception& error) {
            showException(error);
        }
    });
}

void MainForm::closeEvent(QCloseEvent* event)
{
    AbstractForm::closeEvent(event);
    // The catalogue windows inside the tabs keep their placement when the program closes.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto* form = qobject_cast<AbstractForm*>(m_tabs->widget(i)))
            form->savePlacement();
    }
}

void MainForm::tabsChange()
{
    // Showing a catalogue may read the content; its error is shown, not lost.
    runShowingError([this] {
        if (QWidget* page = m_tabs->currentWidget()) {
            page->show();
            page->setFocus();
        }
    });
}

} // namespace zarvic::gui
