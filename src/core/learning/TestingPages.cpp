#include "core/learning/TestingPages.h"

#include "core/base/Variants.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/html/BasicReportExpert.h"
#include "core/learning/TestingProcess.h"
#include "core/model/DataRecords.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TestingPages", text);
}

int rounded(double value)
{
    return int(Variants::roundHalfEven(value));
}

bool passed(GradeType grade)
{
    return grade == gtPassed || grade == gtWeak || grade == gtGood || grade == gtExcellent;
}
} // namespace

QString BuildQuestionPage(TestingProcess& process)
{
    const ProcessStep* step = process.CurrentStep();
    if (!step)
        return QString();
    BasicReportExpert engine;
    engine.LoadTemplateFromResource(QStringLiteral("TPROGRESS"));
    engine.Bind(QStringLiteral("_TITLE_"),
                process.CourseName() + QLatin1Char('[') + step->FTitle + QLatin1Char(']'));
    engine.Bind(QStringLiteral("_APP_"), ApplicationTitle());
    engine.Bind(QStringLiteral("COURSE"), process.CourseName());
    engine.Bind(QStringLiteral("STEP_NO"), process.StepNo());
    engine.Bind(QStringLiteral("STEP_COUNT"), process.StepCount());
    engine.Bind(QStringLiteral("STEP_TITLE"), step->FTitle);
    engine.Bind(QStringLiteral("STEP_SLIDE"), LineBreaksToHtml(QuestionStem(step->FContent)));
    engine.Bind(QStringLiteral("STEP_HINT"), step->FHint);
    engine.Bind(QStringLiteral("STEP_ADDON"), step->FAddon);
    engine.BeginOutput();
    engine.process(QStringLiteral("QUESTION_HEADER"));
    const int options = CountOptions(step->FContent);
    for (int n = 1; n <= options; ++n) {
        engine.Bind(QStringLiteral("N"), n);
        engine.Bind(QStringLiteral("LABEL"), ExtractOption(step->FContent, n));
        engine.Bind(QStringLiteral("VALUE"), n);
        engine.Bind(QStringLiteral("CHECKED"),
                    n == step->FChoice ? QStringLiteral("CHECKED") : QString());
        engine.process(QStringLiteral("QUESTION_ANSWER"));
    }
    engine.process(QStringLiteral("QUESTION_FOOTER"));
    return engine.ReportText();
}

QString TestingTimeText(const TestingProcess& process, int timeLimit, double now)
{
    if (process.Status() != psRunning)
        return tr("н/д");
    const qint64 elapsed =
        qint64(std::floor(std::max(0.0, (now - process.FStarted) * 86400.0) + 1e-6));
    if (timeLimit == 0) {
        if (elapsed <= 60)
            return tr("Прошло %1 сек. от начала тестирования").arg(elapsed);
        return tr("Прошло %1 мин. от начала тестирования").arg(rounded(double(elapsed) / 60.0));
    }
    const qint64 remaining = qint64(timeLimit) * 60 - elapsed;
    if (remaining > 60)
        return tr("Осталось %1 мин.").arg(rounded(double(remaining) / 60.0));
    if (remaining >= 1)
        return tr("Осталось %1 сек.").arg(remaining);
    return tr("Время истекло");
}

QList<ResultRow> BuildResults(const TestingProcess& process)
{
    QList<ResultRow> rows;
    auto group = [&](const QString& caption) { rows.append({caption, QString(), true, 0}); };
    auto value = [&](const QString& caption, const QString& text, unsigned color = 0) {
        rows.append({caption, text, false, color});
    };
    group(tr("Тестирование"));
    value(process.IsTest ? tr("Тестирование по тесту") : tr("Тестирование по курсу"),
          process.CourseName());
    value(tr("Начало тестирования"), DateTimeToText(process.FStarted));
    value(tr("Завершение тестирования"), DateTimeToText(process.FFinished));
    if (process.Status() == psTimedOut)
        value(tr("Причина завершения"), tr("превышение отведенного времени"));
    if (process.Duration > 60)
        value(tr("Продолжительность, мин."),
              QString::number(rounded(double(process.Duration) / 60.0)));
    else if (process.Duration >= 1)
        value(tr("Продолжительность, сек."), QString::number(process.Duration));

    group(tr("Результаты"));
    const int allowed = process.content().testingConditions.Attempts;
    if (allowed < 1)
        value(tr("Сделано попыток"), QString::number(process.Attempts));
    else
        value(tr("Использовано попыток"), tr("%1 из %2").arg(process.Attempts).arg(allowed));
    int wrong = 0;
    int unanswered = 0;
    for (int i = 0; i < process.StepCount(); ++i) {
        const ProcessStep* step = process.StepAt(i);
        if (step->FStatus != ssCompleted)
            ++unanswered;
        else if (step->FResult == 0)
            ++wrong;
    }
    value(tr("Количество вопросов"), QString::number(process.StepCount()));
    value(tr("Количество правильных ответов"),
          QString::number(process.StepCount() - wrong - unanswered));
    value(tr("Количество неправильных ответов"), QString::number(wrong));
    if (unanswered > 0)
        value(tr("Количество пропущенных вопросов"), QString::number(unanswered));
    value(tr("Результат"),
          tr("%1% (%2)").arg(rounded(double(process.FRate))).arg(GradeName(process.Grade)),
          GradeColor(process.Grade));
    group(passed(process.Grade) ? tr("Тестирование пройдено") : tr("Тестирование не пройдено"));
    return rows;
}

QList<AnalysisRow> BuildAnalysis(const TestingProcess& process)
{
    QList<AnalysisRow> rows;
    for (int k = 0; k < process.SectionCount(); ++k) {
        const int id = process.SectionId(k);
        int n = 0;
        int s = 0;
        for (int i = 0; i < process.StepCount(); ++i) {
            const ProcessStep* step = process.StepAt(i);
            if (step->FSectionId == id && step->FStatus == ssCompleted) {
                ++n;
                s += step->FResult;
            }
        }
        AnalysisRow row;
        row.count = n;
        if (n > 0) {
            // A theme without answered questions gets no rating rather than 0 / 0.
            row.rated = true;
            row.rating = rounded(double(s) / double(n));
            row.grade = GradeOf(row.rating, process.content().scale);
            row.caption = process.SectionName(k) + QStringLiteral(" (") + GradeName(row.grade) +
                          QLatin1Char(')');
        } else {
            row.caption = process.SectionName(k);
        }
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AnalysisRow& a, const AnalysisRow& b) {
        if (a.rated != b.rated)
            return a.rated;
        return a.rating > b.rating;
    });
    return rows;
}

bool CertificateFields::complete() const
{
    for (const QString* f :
         {&lastName, &firstName, &patronymic, &phone, &city, &postalCode, &address}) {
        if (f->trimmed().isEmpty())
            return false;
    }
    return true;
}

QStringList CertificateKeyData(const CertificateFields& f, const TestingProcess& process)
{
    const std::pair<const char*, QString> values[] = {
        {"LNAME", f.lastName},
        {"FNAME", f.firstName},
        {"PNAME", f.patronymic},
        {"PHONE", f.phone},
        {"CITY", f.city},
        {"POSTALCODE", f.postalCode},
        {"ADDR", f.address},
        {"COURSECODE", process.CourseCode()},
        {"COURSE", process.CourseName()},
        {"FINISHED", DateTimeToText(process.FFinished)},
        {"RATE", QLocale::system().toString(double(process.FRate), 'g', 15)},
        {"GRADE", GradeName(process.Grade)},
    };
    QStringList lines;
    for (const auto& [name, value] : values) {
        if (!value.isEmpty())
            lines.append(QLatin1String(name) + QLatin1Char('=') + value);
    }
    return lines;
}

QString CertificateKey(const CertificateFields& fields, const TestingProcess& process)
{
    const QString data =
        TrimControls(CertificateKeyData(fields, process).join(QStringLiteral("\r\n")));
    return TrimControls(QString::fromLatin1(
        EncipherText(data, ContentKeys::certificate(), ContentKeys::kCertificateChaos)));
}

QString CertificateSubject()
{
    return tr("Запрос на сертификат");
}

QString CertificateBody(const CertificateFields& f, const TestingProcess& process,
                        const QString& key)
{
    const QStringList lines = {
        tr("Настоящим запрашивается сертификат"),
        tr("на имя %1 %2 %3").arg(f.lastName, f.firstName, f.patronymic),
        tr("о завершении %1 курса \"%2\" с результатом %3 (%4).")
            .arg(DateTimeToText(process.FFinished), process.CourseName())
            .arg(rounded(double(process.FRate)))
            .arg(GradeName(process.Grade)),
        tr("Доставка сертификата: %1, %2, %3").arg(f.postalCode, f.city, f.address),
        tr("Ниже следует ключ для подтверждения сертификата:"),
        QStringLiteral("[[[[[[[[[["),
        key,
        QStringLiteral("]]]]]]]]]]"),
        QString(),
        tr("Это сообщение сформировано автоматически. Просьба не менять его содержание."),
    };
    return TrimControls(lines.join(QStringLiteral("\r\n")));
}

QString BuildTestCard(TestingProcess& process, int maxQuestions, bool randomOrder,
                      const std::function<bool(int percent)>& progress)
{
    DataRecords records;
    for (int i = 0; i < process.StepCount(); ++i) {
        const ProcessStep* step = process.StepAt(i);
        DataBinding* r = records.Insert();
        r->SetValue(QStringLiteral("NPP"), i + 1);
        r->SetValue(QStringLiteral("OID"), step->FTitle);
        r->SetValue(QStringLiteral("QUESTION"), step->FContent);
        r->SetValue(QStringLiteral("ANSWER"), step->FMask);
    }
    const int maximum = process.StepCount() > 0 ? process.StepCount() : 999;
    if (randomOrder || maxQuestions < maximum) {
        records.Shuffle(0);
        while (records.Count() > std::max(0, maxQuestions))
            records.Delete(records.Count() - 1);
        if (!randomOrder)
            records.SortByInt(QStringLiteral("NPP"));
    }

    BasicReportExpert engine;
    engine.LoadTemplateFromResource(QStringLiteral("TESTCARD"));
    engine.TemplateName = QStringLiteral("testcard");
    const QString title = tr("Тест-анкета");
    engine.Bind(QStringLiteral("_TITLE_"), title);
    engine.Bind(QStringLiteral("_APP_"), ApplicationTitle());
    engine.Bind(QStringLiteral("_TIME_"),
                QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    engine.BeginOutput();
    engine.Bind(QStringLiteral("TEST"), process.CourseName());
    engine.Bind(QStringLiteral("_ROWS_"), records.Count());
    engine.process(QStringLiteral("testcard:DATA_HEADER"));
    for (int k = 0; k < records.Count(); ++k) {
        if (progress && !progress(k * 100 / records.Count())) {
            engine.Clear();
            throw EBreakSignaledException();
        }
        const DataBinding* r = records.Items(k);
        const QString text = r->AsString(QStringLiteral("QUESTION"));
        const int answer = r->AsInteger(QStringLiteral("ANSWER"));
        engine.Bind(QStringLiteral("_ROW_"), QString::number(k + 1));
        engine.Bind(QStringLiteral("_GRAY_"),
                    k % 2 == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        engine.Bind(QStringLiteral("OID"), r->AsString(QStringLiteral("OID")));
        engine.Bind(QStringLiteral("QUESTION_FULL"), LineBreaksToHtml(text));
        engine.Bind(QStringLiteral("QUESTION_SHORT"), LineBreaksToHtml(QuestionStem(text)));
        engine.Bind(QStringLiteral("QUESTION_ANS"),
                    LineBreaksToHtml(TagOption(text, answer, QStringLiteral("u"))));
        QStringList answers;
        for (int n = 1; n <= CountOptions(text); ++n) {
            engine.Bind(QStringLiteral("ANSWER"), LineBreaksToHtml(ExtractOption(text, n)));
            answers.append(engine.ProcessDetail(n == answer
                                                    ? QStringLiteral("testcard:CORRECT_ANSWER")
                                                    : QStringLiteral("testcard:INCORRECT_ANSWER")));
        }
        engine.Bind(QStringLiteral("ANSWERS"), answers.join(QStringLiteral("\r\n")));
        engine.process(QStringLiteral("testcard:DATA_ROW"));
    }
    engine.process(QStringLiteral("testcard:DATA_FOOTER"));
    engine.EndOutput();
    return engine.ReportText();
}
