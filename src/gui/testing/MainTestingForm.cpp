/*
 * Fills the test catalogue and shows details for the chosen test. The constructor adds a print
 * button and loads the scene of tests from the global content. readDetails lists a test's
 * conditions, description, earlier result and sections. beginProcess runs the test in a modal
 * form, then refreshes the details. The print button follows the tree's current item: it is
 * enabled only while a nonzero item id has focus, and a click opens the test card for that id.
 */
#include "gui/testing/MainTestingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/testing/ReportTestCardWindow.h"
#include "gui/testing/TestingForm.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

namespace zarvic::gui {
using namespace zarvic::core;

MainTestingForm::MainTestingForm(QWidget* parent)
    : CatalogueForm(tr("Выберите тест"), tr("Сведения о тесте"), parent)
{
    setObjectName(QStringLiteral("MainTestingForm"));
    setWindowTitle(tr("Тестирование"));
    m_print = addButton(tr("Печать"), false);
    m_print->setObjectName(QStringLiteral("bnPrintAction"));
    // The id is read again at click time, so the card is for the item focused now; a zero id (no
    // item) opens nothing.
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (const int id = focusedItemId())
            showTestCard(id);
    });
    connect(tree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_print->setEnabled(focusedItemId() != 0); });
    // Starts disabled until currentChanged reports an item with a nonzero id.
    m_print->setEnabled(false);
    // Without loaded content the catalogue stays empty.
    if (g_content)
        readScene(g_content->tests);
}

void MainTestingForm::readDetails(int testId)
{
    // Details are read for a chosen test, so printing becomes possible here as well as through
    // currentChanged.
    m_print->setEnabled(true);
    const std::unique_ptr<LiveTree> tree = g_content->getTest(testId);
    LiveTreeNode* test = tree->getFirst();
    // A test tree with no first node adds no details at all.
    if (!test)
        return;
    int questions = 0;
    // Walks every node in getNext order and counts those tagged tagQuestion; three question nodes
    // among section nodes give 3, and a count of 0 omits the question line below.
    for (LiveTreeNode* node = tree->getFirst(); node; node = node->getNext())
        questions += node->tag() == tagQuestion ? 1 : 0;
    const TestingConditions& c = g_content->testingConditions;
    addDetailGroup(tr("Условия тестирования"), dkConditions);
    if (questions > 0)
        addDetailItem(tr("Количество вопросов: %1").arg(questions));
    // A limit of zero or below is shown as no limit.
    if (c.timeLimit <= 0)
        addDetailItem(tr("Ограничение времени: нет"));
    else
        addDetailItem(tr("Ограничение времени, мин.: %1").arg(c.timeLimit));
    // The pass threshold is the scale's poor value; 60 reads as "60%".
    addDetailItem(tr("Порог для прохождения теста: %1%").arg(g_content->scale.poor));
    if (c.attempts != 0)
        addDetailItem(tr("Количество попыток: %1").arg(c.attempts));
    const QString notes = test->data().asString(QStringLiteral("NOTES"));
    // Without questions or notes this group header is skipped, so the date and result lines below
    // fall into the conditions group.
    if (questions > 0 || !notes.isEmpty())
        addDetailGroup(tr("Описание теста"), dkInfo);
    if (!notes.isEmpty())
        addDetailItem(notes);
    const int since = g_content->config.asInteger(QStringLiteral("SINCE"));
    if (since > 0)
        addDetailItem(tr("Дата актуализации: %1").arg(shortDate(daysToDateTime(since).date())));
    const TestResult result = loadTestResult(testId, 0);
    if (result.count > 0)
        addDetailItem(
            tr("Результат тестирования:") + QLatin1Char(' ') +
            tr("Вы уже %1 раз(-а) проходили этот тест. Наилучший результат %2% получен %3")
                .arg(result.count)
                .arg(Variants::roundHalfEven(double(result.best)))
                .arg(result.date));
    // The sections are the direct children of the test's first node, listed in child order.
    addDetailGroup(tr("Разделы теста"), dkStructure);
    for (int i = 0; i < test->childrenCount(); ++i)
        addDetailItem(test->children(i)->text());
}

void MainTestingForm::beginProcess(int testId)
{
    // runTest blocks until the test form closes; the details are refreshed only afterwards, so a
    // newly saved result can appear.
    runTest(testId);
    refreshDetails();
}

} // namespace zarvic::gui
