/*
 * Fills the test catalogue from the Global content object and shows details for the chosen test.
 * The constructor adds a print button and reads the tests from Global->GetTesting(). ReadDetails
 * lists a test's conditions, notes, update date, best earlier result and sections. BeginProcess
 * runs the test and then refreshes the details. The print button is enabled while the tree's
 * current item has a nonzero id, and a click opens the test card for the focused item.
 */
#include "gui/testing/TMainTestingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/TGlobal.h"
#include "core/text/TextUtils.h"
#include "gui/testing/TReportTestCardWindow.h"
#include "gui/testing/TTestingForm.h"

#include <QPushButton>
#include <QTreeWidget>

TMainTestingForm::TMainTestingForm(QWidget* parent)
    : TCatalogueForm(tr("Выберите тест"), tr("Сведения о тесте"), parent)
{
    setObjectName(QStringLiteral("MainTestingForm"));
    setWindowTitle(tr("Тестирование"));
    m_print = addButton(tr("Печать"), false);
    m_print->setObjectName(QStringLiteral("bnPrintAction"));
    // FocusedItemId is read at click time; zero opens no card.
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (const int id = FocusedItemId())
            ShowTestCard(id);
    });
    connect(Tree(), &QTreeWidget::currentItemChanged, this,
            [this] { m_print->setEnabled(FocusedItemId() != 0); });
    // Stays disabled until currentItemChanged reports an item with a nonzero id.
    m_print->setEnabled(false);
    // Without Global the catalogue stays empty.
    if (Global)
        ReadScene(*Global->GetTesting());
}

void TMainTestingForm::ReadDetails(int testId)
{
    m_print->setEnabled(true);
    const std::unique_ptr<TLiveTree> tree = Global->GetTest(testId);
    TLiveTreeNode* test = tree->GetFirst();
    // A tree with no first node adds no details.
    if (!test)
        return;
    int questions = 0;
    // Counts every node in GetNext order whose tag is tagQuestion; a count of 0 omits the question
    // line.
    for (TLiveTreeNode* node = tree->GetFirst(); node; node = node->GetNext())
        questions += node->Tag() == tagQuestion ? 1 : 0;
    const TTestingConditions& c = Global->TestingConditions;
    AddDetailGroup(tr("Условия тестирования"), dkConditions);
    if (questions > 0)
        AddDetailItem(tr("Количество вопросов: %1").arg(questions));
    // A time limit of zero or below reads as no limit.
    if (c.TimeLimit <= 0)
        AddDetailItem(tr("Ограничение времени: нет"));
    else
        AddDetailItem(tr("Ограничение времени, мин.: %1").arg(c.TimeLimit));
    AddDetailItem(tr("Порог для прохождения теста: %1%").arg(Global->Scale.Poor));
    if (c.Attempts != 0)
        AddDetailItem(tr("Количество попыток: %1").arg(c.Attempts));
    const QString notes = test->Data().AsString(QStringLiteral("NOTES"));
    // With neither questions nor notes this header is skipped, and the date and result lines join
    // the conditions group.
    if (questions > 0 || !notes.isEmpty())
        AddDetailGroup(tr("Описание теста"), dkInfo);
    if (!notes.isEmpty())
        AddDetailItem(notes);
    const int since = Global->Config.AsInteger(QStringLiteral("SINCE"));
    if (since > 0)
        AddDetailItem(tr("Дата актуализации: %1").arg(ShortDate(DaysToDateTime(since).date())));
    const TTestResult result = LoadTestResult(testId, 0);
    // Reported only after at least one recorded pass; the best score is rounded half to even, so
    // 72.5 shows 72.
    if (result.count > 0)
        AddDetailItem(
            tr("Результат тестирования:") + QLatin1Char(' ') +
            tr("Вы уже %1 раз(-а) проходили этот тест. Наилучший результат %2% получен %3")
                .arg(result.count)
                .arg(Variants::roundHalfEven(double(result.best)))
                .arg(result.date));
    // The sections are the first node's direct children.
    AddDetailGroup(tr("Разделы теста"), dkStructure);
    for (int i = 0; i < test->ChildrenCount(); ++i)
        AddDetailItem(test->Children(i)->Text());
}

void TMainTestingForm::BeginProcess(int testId)
{
    // RunTest returns only after the test form closes, so the refreshed details can include its
    // result.
    RunTest(testId);
    refreshDetails();
}
