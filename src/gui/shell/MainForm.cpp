/*
 * Builds the main window and fills it on first show. The first show defers formShow, which adds
 * one tab per kind of content in g_content, lets the splash window go, emits tabsShown, warns
 * about old or empty content and queues both the full-text search and the recovery of interrupted
 * attempts. startSearch attaches a LibrarySearch to the library tab and reports indexing progress
 * in the status bar; focusSearch and the Ctrl+Shift+F shortcut lead to it. tabsChange shows and
 * focuses the current page on every tab change, and closeEvent has each catalogue save its
 * placement.
 */
#include "gui/shell/MainForm.h"

#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/TextUtils.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/library/LibrarySearch.h"
#include "gui/library/MainLibForm.h"
#include "gui/testing/MainTestingForm.h"
#include "gui/testing/TestingForm.h"
#include "gui/training/MainTrainingForm.h"
#include "gui/training/TrainingForm.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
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
    auto* findInTexts = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), this);
    connect(findInTexts, &QShortcut::activated, this, &MainForm::focusSearch);
    // Set on the class, not on one window, so every library window opens training steps through
    // runTrainingAt.
    MainLibForm::setStepOpener(runTrainingAt);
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
    // m_formShown keeps formShow to the first show; later shows after a hide only pass the event
    // on.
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
        // The order of this table is the order of the tabs; a kind appears only when the content
        // has it.
        const Kind kinds[] = {
            {g_content->isCourseContent(), QStringLiteral("training"), tr("Обучение")},
            {g_content->isTestContent(), QStringLiteral("testing"), tr("Тестирование")},
            {g_content->isDocContent(), QStringLiteral("library"), tr("Библиотека")},
        };
        for (const Kind& kind : kinds) {
            if (!kind.present)
                continue;
            QWidget* page = nullptr;
            // The key picks the form; anything that is neither library nor training becomes a
            // testing catalogue.
            if (kind.key == QLatin1String("library"))
                page = new MainLibForm(m_tabs);
            else if (kind.key == QLatin1String("training"))
                page = new MainTrainingForm(m_tabs);
            else
                page = new MainTestingForm(m_tabs);
            m_tabs->addTab(page, kind.caption);
        }
    }
    // With no tabs currentWidget is null and nothing happens; otherwise the current page is shown
    // and focused.
    tabsChange();
    armSplashClose();
    emit tabsShown();
    // The index is built once the window is up, so it never delays the first paint.
    QTimer::singleShot(0, this, &MainForm::startSearch);

    const int since = g_content ? g_content->config.asInteger(QStringLiteral("SINCE")) : 0;
    // For example, SINCE 45000 and nowDays() 45091 give 45090 < 45091, so the site opens and the
    // warning follows; without content since is 0 and the warning comes whenever nowDays() exceeds
    // 90.
    if (double(since) + 90.0 < nowDays()) {
        DesktopServices::openUrl(QUrl(ProgramSettings::publisherSite()));
        informUser(tr(
            "Внимание! Этот контент создан более 90 дней назад и скорее всего является устаревшим! "
            "Обратитесь в Агентство Kestrin за обновлением"));
    }
    // With tabs, the first one is made current: training when the content has courses.
    if (m_tabs->count() == 0)
        informUser(tr("Внимание! Нет ни курсов ни тестов ни материалов библиотеки!"));
    else
        m_tabs->setCurrentIndex(0);
    // A test of a run that died is offered once the window is up.
    QTimer::singleShot(0, this, [] {
        // Caught inside the lambda because it runs later from the event loop, where nothing in
        // formShow could catch it.
        try {
            recoverInterruptedAttempts();
        } catch (const std::exception& error) {
            showException(error);
        }
    });
}

void MainForm::startSearch()
{
    // Runs at most once: it returns without content, when the search was left out, or when a
    // LibrarySearch already exists.
    if (!g_content || m_search || m_searchLeftOut)
        return;
    MainLibForm* library = nullptr;
    // The last library tab found is used; formShow adds at most one.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto* form = qobject_cast<MainLibForm*>(m_tabs->widget(i)))
            library = form;
    }
    if (!library)
        return; // the search field lives on the library tab
    // A failing LibrarySearch is reported and leaves m_search null, so no status-bar widgets are
    // added.
    try {
        m_search = new LibrarySearch(*g_content, this);
    } catch (const std::exception& e) {
        showException(e);
        return;
    }
    library->setSearch(m_search);
    m_indexLabel = new QLabel(this);
    m_indexLabel->setObjectName(QStringLiteral("IndexLabel"));
    m_indexProgress = new QProgressBar(this);
    m_indexProgress->setObjectName(QStringLiteral("IndexProgress"));
    m_indexProgress->setMaximumWidth(240);
    // The maximum is at least 1, so a package with no documents still gets a normal bar and not
    // Qt's busy indicator for a 0..0 range.
    m_indexProgress->setRange(0, std::max(1, m_search->total()));
    statusBar()->addWidget(m_indexLabel);
    statusBar()->addWidget(m_indexProgress);
    m_indexLabel->setText(tr("Подготовка поиска в текстах…"));
    // Each report may change the total, so the range is reset before the value; done 3 of 12 reads
    // "3 из 12".
    connect(m_search, &LibrarySearch::progressed, this, [this](int done, int total) {
        m_indexProgress->setRange(0, std::max(1, total));
        m_indexProgress->setValue(done);
        m_indexLabel->setText(tr("Подготовка поиска в текстах: %1 из %2").arg(done).arg(total));
    });
    // A build error outranks unread documents; the tooltip lists the unread documents one per line
    // and is empty when there are none.
    connect(m_search, &LibrarySearch::finished, this, [this] {
        m_indexProgress->hide();
        if (!m_search->error().isEmpty())
            m_indexLabel->setText(tr("Поиск в текстах недоступен: %1").arg(m_search->error()));
        else if (!m_search->problems().isEmpty())
            m_indexLabel->setText(tr("Поиск в текстах готов; не прочитано документов: %1")
                                      .arg(m_search->problems().size()));
        else
            m_indexLabel->setText(tr("Поиск в текстах готов (Ctrl+Shift+F)"));
        m_indexLabel->setToolTip(m_search->problems().join(QLatin1Char('\n')));
    });
}

void MainForm::focusSearch()
{
    // Goes to the first library tab; with none, the shortcut does nothing.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto* library = qobject_cast<MainLibForm*>(m_tabs->widget(i))) {
            m_tabs->setCurrentIndex(i);
            library->focusSearch();
            return;
        }
    }
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // After the base class handles the close, each tab page that is an AbstractForm saves its
    // placement.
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
