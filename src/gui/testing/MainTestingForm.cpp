#include "gui/testing/MainTestingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/testing/ReportTestCardWindow.h"
#include "gui/testing/TestingForm.h"

#include <QPushButton>
#include <QTreeWidget>

MainTestingForm::MainTestingForm(QWidget* parent)
    : CatalogueForm(tr("Выберите тест"), tr("Сведения о тесте"), parent)
{
    setObjectName(QStringLiteral("MainTestingForm"));
    setWindowTitle(tr("Тестирование"));
    m_print = addButton(tr("Печать"), false);
    m_print->setObjectName(QStringLiteral("bnPrintAction"));
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (const int id = FocusedItemId())
            ShowTestCard(id);
    });
    connect(Tree(), &QTreeWidget::currentItemChanged, this,
            [this] { m_print->setEnabled(FocusedItemId() != 0); });
    m_print->setEnabled(false);
    if (g_content)
        ReadScene(*g_content->GetTesting());
}

void MainTestingForm::ReadDetails(int testId)
{
    m_print->setEnabled(true);
    const std::unique_ptr<LiveTree> tree = g_content->GetTest(testId);
    LiveTreeNode* test = tree->GetFirst();
    if (!test)
        return;
    int questions = 0;
    for (LiveTreeNode* node = tree->GetFirst(); node; node = node->GetNext())
        questions += node->Tag() == tagQuestion ? 1 : 0;
    const TestingConditions& c = g_content->testingConditions;
    AddDetailGroup(tr("Условия тестирования"), dkConditions);
    if (questions > 0)
        AddDetailItem(tr("Количество вопросов: %1").arg(questions));
    if (c.TimeLimit <= 0)
        AddDetailItem(tr("Ограничение времени: нет"));
    else
        AddDetailItem(tr("Ограничение времени, мин.: %1").arg(c.TimeLimit));
    AddDetailItem(tr("Порог для прохождения теста: %1%").arg(g_content->scale.Poor));
    if (c.Attempts != 0)
        AddDetailItem(tr("Количество попыток: %1").arg(c.Attempts));
    const QString notes = test->Data().AsString(QStringLiteral("NOTES"));
    if (questions > 0 || !notes.isEmpty())
        AddDetailGroup(tr("Описание теста"), dkInfo);
    if (!notes.isEmpty())
        AddDetailItem(notes);
    const int since = g_content->config.AsInteger(QStringLiteral("SINCE"));
    if (since > 0)
        AddDetailItem(tr("Дата актуализации: %1").arg(ShortDate(DaysToDateTime(since).date())));
    const TestResult result = LoadTestResult(testId, 0);
    if (result.count > 0)
        AddDetailItem(
            tr("Результат тестирования:") + QLatin1Char(' ') +
            tr("Вы уже %1 раз(-а) проходили этот тест. Наилучший результат %2% получен %3")
                .arg(result.count)
                .arg(Variants::roundHalfEven(double(result.best)))
                .arg(result.date));
    AddDetailGroup(tr("Разделы теста"), dkStructure);
    for (int i = 0; i < test->ChildrenCount(); ++i)
        AddDetailItem(test->Children(i)->Text());
}

void MainTestingForm::BeginProcess(int testId)
{
    RunTest(testId);
    refreshDetails();
}
