// The search in the texts as the learner meets it: the main window indexes in the background,
// Ctrl+Shift+F leads to the library's search field, results open the viewers at the hit and
// the training window at the step; Ctrl+F finds in pages and in PDF documents.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/learning/CourseProgress.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/LibrarySearch.h"
#include "gui/library/MainLibForm.h"
#include "gui/library/PDFViewerWindow.h"
#include "gui/shell/MainForm.h"
#include "gui/training/TrainingForm.h"
#include "gui/web/FindBar.h"
#include "gui/web/NavigatorFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QWebEngineView>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

// Each private slot runs in declaration order against one main window and one opened package.
// initTestCase sets both up and waits for the index, init runs before every case, and
// cleanupTestCase tears them down after the last.
class TestSearch : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;
    // m_main owns the main window for the whole run. m_library points at one of its tabs, so it is
    // valid only while m_main lives.
    std::unique_ptr<MainForm> m_main;
    MainLibForm* m_library = nullptr;
    // What each modal window showed: "pdf:<page>", "html:<marked words>", "step:<n>".
    QStringList m_opened;

    // Walks the visible result list and compares each item's ResultIdRole with id. It returns
    // nullptr when nothing matches, so every caller QVERIFYs the result before using it.
    QListWidgetItem* resultFor(int id)
    {
        for (int i = 0; i < m_library->results()->count(); ++i) {
            QListWidgetItem* item = m_library->results()->item(i);
            if (item->data(MainLibForm::ResultIdRole).toInt() == id)
                return item;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Opens the "search" fixture package and publishes it through g_content before the main
        // window is made. cleanupTestCase clears g_content only after that window is gone.
        m_global = std::make_unique<Content>();
        m_global->open(TestSupport::packFixture(QStringLiteral("search"), workDir()));
        g_content = m_global.get();
        // Records one entry per modal form, chosen by its concrete type. Forms of any other type
        // add nothing, so a case expecting one entry fails instead of passing silently.
        AbstractForm::setModalHook([this](AbstractForm& form) {
            if (auto* pdf = qobject_cast<PDFViewerWindow*>(&form)) {
                // currentPage is zero-based, so the record uses the page number a learner sees:
                // index 2 gives "pdf:3".
                m_opened.append(QStringLiteral("pdf:%1").arg(pdf->currentPage() + 1));
            } else if (auto* html = qobject_cast<DocViewerWindow*>(&form)) {
                // The spy is made before show() so a highlight finished during showing is not
                // missed. The marked words are read from the page itself and joined with commas.
                QSignalSpy marked(html->navigator(), &NavigatorFrame::highlighted);
                html->show();
                QVERIFY(marked.wait(15000));
                const QVariant words = html->navigator()->evaluateScript(
                    QStringLiteral("Array.from(document.querySelectorAll('mark.zarvic-found'))"
                                   ".map(function (m) { return m.textContent; }).join(',')"));
                m_opened.append(QStringLiteral("html:") + words.toString());
            } else if (auto* training = qobject_cast<TrainingForm*>(&form)) {
                m_opened.append(
                    QStringLiteral("step:%1").arg(training->currentProcess()->stepNo()));
            }
        });
        m_main = std::make_unique<MainForm>();
        // The spy is connected before show() for the same reason: tabsShown may fire while the
        // window appears.
        QSignalSpy shown(m_main.get(), &MainForm::tabsShown);
        m_main->show();
        QVERIFY(shown.wait(10000));
        // Scans every tab; if there were several library tabs the last one would win. The fixture
        // must provide at least one, as the next line checks.
        for (int i = 0; i < m_main->tabs()->count(); ++i)
            if (auto* library = qobject_cast<MainLibForm*>(m_main->tabs()->widget(i)))
                m_library = library;
        QVERIFY(m_library);
        // The search object may appear only after the tabs, so this polls for up to 5 s instead of
        // checking once.
        QTRY_VERIFY_WITH_TIMEOUT(m_main->search(), 5000);
        // The main window shows how far the index got, and that it is done.
        auto* label = m_main->findChild<QLabel*>(QStringLiteral("IndexLabel"));
        QVERIFY(label);
        // Background indexing gets up to 30 s. Any indexing problems are joined into the failure
        // message so a failed run shows what went wrong.
        QTRY_VERIFY_WITH_TIMEOUT(m_main->search()->isFinished(), 30000);
        QVERIFY2(m_main->search()->problems().isEmpty(),
                 qPrintable(m_main->search()->problems().join('\n')));
        QCOMPARE(label->text(), QStringLiteral("Поиск в текстах готов (Ctrl+Shift+F)"));
        QVERIFY(m_main->findChild<QProgressBar*>(QStringLiteral("IndexProgress"))->isHidden());
    }

    void cleanupTestCase()
    {
        // The hook is removed first, so closing the window records nothing. The window is
        // destroyed while g_content is still set, and the pointer is cleared only afterwards.
        AbstractForm::setModalHook({});
        m_main.reset();
        g_content = nullptr;
    }

    void init()
    {
        // Clearing m_opened lets each case compare only the forms it opened itself.
        m_opened.clear();
        // Each case opens the course afresh, with no place to continue from.
        QFile::remove(courseProgressFileName());
    }

    void shortcutLeadsToTheField()
    {
        m_main->activateWindow();
        // Starting away from the library makes the check meaningful, because the shortcut must
        // switch the tab and not just keep it.
        m_main->tabs()->setCurrentIndex(0); // the training tab
        QVERIFY(m_main->tabs()->currentWidget() != m_library);
        QTest::keyClick(m_main.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_main->tabs()->currentWidget(), m_library);
        // Focus reaches the field asynchronously, so QTRY polls for it.
        QTRY_COMPARE(QApplication::focusWidget(), m_library->searchEdit());
    }

    void resultsListNamePathSnippetPage()
    {
        // The count is checked right after Return with no waiting, so the search must finish
        // before keyClick returns.
        m_library->searchEdit()->setText(QStringLiteral("легализацией"));
        QTest::keyClick(m_library->searchEdit(), Qt::Key_Return);
        QVERIFY(m_library->resultsShown());
        QCOMPARE(m_library->results()->count(), 3);
        QListWidgetItem* pdf = resultFor(802);
        QVERIFY(pdf);
        // The plain text is the quoted name, an em dash, the catalogue path, the page, and then
        // the snippet around the hit.
        const QString text = pdf->data(MainLibForm::ResultTextRole).toString();
        QVERIFY2(text.startsWith(QStringLiteral("\"Положение о кассе\" — Библиотека / Законы, "
                                                "стр. 2 — ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("легализацией преступных")), qPrintable(text));
        // The row's widget is a label that shows the query word in bold inside the snippet.
        auto* label = qobject_cast<QLabel*>(m_library->results()->itemWidget(pdf));
        QVERIFY(label && label->text().contains(QStringLiteral("<b>легализацией</b>")));
        QVERIFY(m_library->resultsStatus()->text().startsWith(QStringLiteral("Найдено: 3.")));

        // Nothing found says so; an empty query goes back to the catalogue.
        m_library->runSearch(QStringLiteral("несуществующееслово"));
        QCOMPARE(m_library->results()->count(), 0);
        QVERIFY(m_library->resultsStatus()->text().contains(QStringLiteral("Ничего не найдено")));
        m_library->runSearch(QString());
        QVERIFY(!m_library->resultsShown());
    }

    void openingResults_data()
    {
        // Each row gives a query, the id of the result to open, whether training may skip ahead,
        // and the one record the modal hook must leave. Ids 801 and 802 are library documents; 50
        // is a course step.
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("skipping");
        QTest::addColumn<QString>("opened");
        QTest::newRow("PDF at its page") << "вексель" << 802 << false << "pdf:3";
        QTest::newRow("HTML with the found forms marked")
            << "легализация" << 801 << false << "html:легализации,легализации";
        QTest::newRow("step with skipping") << "аннуитетный" << 50 << true << "step:3";
        QTest::newRow("step without skipping: the course starts at its beginning")
            << "аннуитетный" << 50 << false << "step:1";
    }

    void openingResults()
    {
        // The same query is used both with and without skipping, so only the training condition
        // decides which step opens.
        QFETCH(QString, query);
        QFETCH(int, id);
        QFETCH(bool, skipping);
        QFETCH(QString, opened);
        // The condition is set before searching, and any earlier messages are cleared, so the told
        // check sees only this row's messages.
        g_content->trainingConditions.skipping = skipping;
        shownMessages().clear();
        m_library->runSearch(query);
        QListWidgetItem* item = resultFor(id);
        QVERIFY(item);
        m_library->results()->setCurrentItem(item);
        QTest::keyClick(m_library->results(), Qt::Key_Return);
        // Exactly one modal form must open, and it must be the expected one.
        QCOMPARE(m_opened, QStringList{opened});
        // A step the learner may not reach yet says why.
        const bool told = !shownMessages().isEmpty() &&
                          shownMessages().first().contains(QStringLiteral("откроется, когда"));
        // Only the row that lands on step 1 should explain why. Without skipping the course starts
        // at its beginning, so the step that was found is not yet open.
        QCOMPARE(told, opened == QLatin1String("step:1"));
    }

    // Uses a standalone frame, so no main window or package is involved.
    void findInPage()
    {
        NavigatorFrame frame;
        frame.resize(600, 400);
        frame.show();
        QSignalSpy loaded(&frame, &NavigatorFrame::loadFinished);
        // "Касса", "касса" and "КАССА" give three hits for "касс" regardless of case, hence "1 из
        // 3".
        frame.loadString(QStringLiteral("<p>Касса и касса.</p><p>Снова КАССА.</p>"));
        QVERIFY(loaded.wait(15000));
        // Ctrl+F in the page opens the bar.
        QWidget* input = frame.navigator()->focusProxy();
        QVERIFY(input);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = frame.findBar();
        QVERIFY(bar->isVisible());
        // The frame is resized after the bar appears, to check that the bar follows the new bottom
        // edge.
        frame.resize(1280, 1000); // as a maximized viewer
        // The bar is one line at the bottom; the page keeps the rest.
        QTRY_COMPARE(bar->geometry().bottom(), frame.rect().bottom());
        QCOMPARE(bar->height(), bar->sizeHint().height());
        bar->edit()->setText(QStringLiteral("касс"));
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("1 из 3"));
        // Return moves to the next hit and Shift+Return moves back, so the counter goes 1, 2, 1.
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("2 из 3"));
        QTest::keyClick(bar->edit(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("1 из 3"));
        bar->edit()->setText(QStringLiteral("сейф"));
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("Не найдено"));
        QTest::keyClick(bar->edit(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
    }

    void findInPdf()
    {
        PDFViewerWindow viewer;
        // An empty second argument passes an empty string, and the viewer opens at page index 0.
        viewer.showPDF(TestSupport::dataDir(QStringLiteral("search/docs/802.pdf")), QString());
        viewer.show();
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QCOMPARE(viewer.currentPage(), 0);
        QTest::keyClick(&viewer, Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = viewer.findBar();
        QVERIFY(bar->isVisible());
        bar->edit()->setText(QStringLiteral("Глава"));
        // "Глава" occurs twice, and the first hit is on page index 1, so finding it also turns the
        // page.
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("1 из 2"));
        QTRY_COMPARE(viewer.currentPage(), 1);
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        // This is checked without QTRY, so moving to the next hit changes the page before keyClick
        // returns.
        QCOMPARE(viewer.currentPage(), 2);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("2 из 2"));
        // Esc closes the bar first, the window stays.
        QTest::keyClick(bar->edit(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(viewer.isVisible());
    }
};

ZARVIC_GUI_TEST_MAIN(TestSearch)
#include "tst_searchwindows.moc"
