// Large packages in the real windows: a catalogue of 50,000 courses, folder chains 100,000
// deep, a course of 5,000 steps. The time bounds only guard against a hang; the benchmark
// carries the figures.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/library/MainLibForm.h"
#include "gui/shell/MainForm.h"
#include "gui/training/MainTrainingForm.h"
#include "gui/training/TrainingForm.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
constexpr int kCourses = 50000;
constexpr int kChain = 100000;
constexpr int kSteps = 5000;
constexpr int kLongCourse = 700;
constexpr int kDeepCourse = 800;
constexpr int kDeepDoc = 900;
constexpr int kChainBase = 1000000;

// One package: a folder of kCourses courses and the long course, a chain of kChain course
// folders with a course at its bottom, a chain of kChain library categories with a document
// at its bottom.
QString bigPackage()
{
    QString x;
    x.reserve(40 << 20);
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root>"
                        "<LOCATION><![CDATA[SINCE=%1\r\nCOURSES=1\r\nDOCS=1]]></LOCATION>"
                        "<COURSEFOLDER CFOLD_ID=\"1\" PARENT_ID=\"0\" NAME=\"Курсы\"/>"
                        "<COURSEFOLDER CFOLD_ID=\"2\" PARENT_ID=\"1\" NAME=\"Каталог\"/>"
                        "<CAT CAT_ID=\"1\" PARENT_ID=\"0\" NAME=\"Разделы\"/>\n")
             .arg(int(nowDays()));
    x +=
        QStringLiteral("<QUESTION QST_ID=\"1\" ANSWER=\"1\"><QUESTION><![CDATA[Вопрос?\r\n1) Да\r\n"
                       "2) Нет]]></QUESTION></QUESTION>\n");
    for (int c = 1; c <= kCourses; ++c)
        x += QStringLiteral("<COURSE COURSE_ID=\"%1\" CFOLD_ID=\"2\" NAME=\"Курс %2\"/>"
                            "<COURSETHEME SECT_ID=\"%1\" COURSE_ID=\"%1\" NAME=\"Тема\" "
                            "HAS_QUESTIONS=\"1\"/>"
                            "<C2Q COURSE_ID=\"%1\" SECT_ID=\"%1\" QST_ID=\"1\"/>\n")
                 .arg(kChainBase * 2 + c)
                 .arg(c);
    // The long course: 50 themes of 100 questions.
    x += QStringLiteral("<COURSE COURSE_ID=\"%1\" CFOLD_ID=\"2\" NAME=\"Длинный курс\"/>\n")
             .arg(kLongCourse);
    for (int q = 0; q < kSteps; ++q) {
        const int theme = 10000 + q / 100;
        if (q % 100 == 0)
            x += QStringLiteral("<COURSETHEME SECT_ID=\"%1\" COURSE_ID=\"%2\" NAME=\"Тема %3\" "
                                "HAS_QUESTIONS=\"1\"/>\n")
                     .arg(theme)
                     .arg(kLongCourse)
                     .arg(q / 100 + 1);
        x += QStringLiteral("<QUESTION QST_ID=\"%1\" ANSWER=\"2\"><QUESTION><![CDATA[Вопрос %2?\r\n"
                            "1) Да\r\n2) Нет]]></QUESTION></QUESTION>"
                            "<C2Q COURSE_ID=\"%3\" SECT_ID=\"%4\" QST_ID=\"%1\"/>\n")
                 .arg(100 + q)
                 .arg(q + 1)
                 .arg(kLongCourse)
                 .arg(theme);
    }
    for (int f = 0; f < kChain; ++f)
        x += QStringLiteral("<COURSEFOLDER CFOLD_ID=\"%1\" PARENT_ID=\"%2\" NAME=\"Уровень %3\"/>"
                            "<CAT CAT_ID=\"%1\" PARENT_ID=\"%4\" NAME=\"Раздел %3\"/>\n")
                 .arg(kChainBase + f)
                 .arg(f == 0 ? 1 : kChainBase + f - 1)
                 .arg(f + 1)
                 .arg(f == 0 ? 1 : kChainBase + f - 1);
    x += QStringLiteral("<COURSE COURSE_ID=\"%1\" CFOLD_ID=\"%2\" NAME=\"Курс на дне\"/>"
                        "<COURSETHEME SECT_ID=\"%1\" COURSE_ID=\"%1\" NAME=\"Тема\" "
                        "HAS_QUESTIONS=\"1\"/><C2Q COURSE_ID=\"%1\" SECT_ID=\"%1\" QST_ID=\"1\"/>"
                        "<DOC DOC_ID=\"%3\" CAT_ID=\"%2\" FULLNAME=\"Документ на дне\"/>\n")
             .arg(kDeepCourse)
             .arg(kChainBase + kChain - 1)
             .arg(kDeepDoc);
    x += QStringLiteral("</root>\n");
    return TestSupport::packIndex(x, workDir(), QStringLiteral("big"));
}
} // namespace

class TestScale : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;

private slots:
    void initTestCase()
    {
        m_global = std::make_unique<Content>();
        m_global->open(bigPackage());
        g_content = m_global.get();
    }
    void cleanupTestCase() { g_content = nullptr; }

    // The main window shows the catalogue and the library; the chains are open as far down as
    // the view opens folders and reachable below that.
    void mainWindowShowsBigCatalogues()
    {
        QElapsedTimer clock;
        clock.start();
        {
            MainForm form;
            form.show();
            QTRY_COMPARE_WITH_TIMEOUT(
                form.tabCaptions(),
                (QStringList{QStringLiteral("Обучение"), QStringLiteral("Библиотека")}),
                int(TestSupport::timeBound(60000)));
            auto* training = qobject_cast<MainTrainingForm*>(form.tabs()->widget(0));
            QVERIFY(training);
            ItemTreeModel* model = training->model();
            QCOMPARE(model->rowCount(), 2);
            const QModelIndex catalogue = model->index(0, 0);
            QCOMPARE(catalogue.data().toString(), QStringLiteral("Каталог"));
            QCOMPARE(model->rowCount(catalogue), kCourses + 1);
            QCOMPARE(model->index(kCourses - 1, 0, catalogue).data().toString(),
                     QStringLiteral("Курс %1").arg(kCourses));
            QVERIFY(training->tree()->isExpanded(catalogue));

            // Down the chain: open to the bound, collapsed below it, every level there; past
            // the tree's last level the rest of the chain is listed in its order.
            QModelIndex level = model->index(1, 0);
            for (int depth = 0; depth < ItemTreeModel::kMaxDepth - 2; ++depth) {
                QCOMPARE(model->rowCount(level), 1);
                QCOMPARE(training->tree()->isExpanded(level),
                         depth < CatalogueForm::kExpandedLevels);
                level = model->index(0, 0, level);
            }
            const int listed = kChain - ItemTreeModel::kMaxDepth + 1;
            QCOMPARE(model->rowCount(level), listed + 1);
            QCOMPARE(model->index(0, 0, level).data().toString(),
                     QStringLiteral("Уровень %1").arg(ItemTreeModel::kMaxDepth));
            const QModelIndex deepCourse = model->index(listed, 0, level);
            level = model->index(listed - 1, 0, level);
            QCOMPARE(level, training->findFolder(kChainBase + kChain - 1));
            QCOMPARE(level.data().toString(), QStringLiteral("Уровень %1").arg(kChain));
            training->tree()->setCurrentIndex(deepCourse);
            QCOMPARE(training->focusedItemId(), kDeepCourse);
            QVERIFY(training->detailLines().contains(QStringLiteral("Темы обучения")));

            // Fast find reaches the document at the bottom of the library's chain.
            auto* library = qobject_cast<MainLibForm*>(form.tabs()->widget(1));
            QVERIFY(library);
            form.tabs()->setCurrentIndex(1);
            library->fastFind(QStringLiteral("на дне"));
            QCOMPARE(library->tree()->currentIndex().data().toString(),
                     QStringLiteral("\"Документ на дне\""));
            QVERIFY(library->tree()->isExpanded(library->tree()->currentIndex().parent()));
            QCOMPARE(
                library->model()->depth(library->model()->entryOf(library->tree()->currentIndex())),
                ItemTreeModel::kMaxDepth - 1);
            QVERIFY(library->beginProcessAction()->isEnabled());
        }
        QVERIFY(shownMessages().isEmpty());
        QVERIFY2(clock.elapsed() < TestSupport::timeBound(60000),
                 qPrintable(QString::number(clock.elapsed())));
    }

    // The training window of a course of 5,000 steps: one node per step, and moving on redraws
    // only what changed.
    void trainingWindowOfALongCourse()
    {
        QElapsedTimer clock;
        clock.start();
        TrainingForm form;
        form.setCourse(kLongCourse);
        form.show();
        // 50 themes of 100 questions, then the course's final test.
        QCOMPARE(form.currentProcess()->stepCount(), kSteps + 1);
        QTreeWidgetItem* course = form.tree()->topLevelItem(0);
        QCOMPARE(course->childCount(), kSteps / 100 + 1);
        QCOMPARE(course->child(49)->childCount(), 100);
        QCOMPARE(form.tree()->currentItem(), course->child(0)->child(0));
        for (int i = 0; i < 150; ++i)
            form.next();
        QCOMPARE(form.currentProcess()->stepNo(), 151);
        QTreeWidgetItem* current = course->child(1)->child(50);
        QCOMPARE(form.tree()->currentItem(), current);
        QCOMPARE(current->data(0, Qt::UserRole + 1).toInt(), 150); // the step's index
        // Steps shown are upright, the rest in italics.
        QVERIFY(!current->font(0).italic());
        QVERIFY(course->child(1)->child(51)->font(0).italic());
        QVERIFY2(clock.elapsed() < TestSupport::timeBound(30000),
                 qPrintable(QString::number(clock.elapsed())));
    }
};

ZARVIC_GUI_TEST_MAIN(TestScale)
#include "tst_scale.moc"
