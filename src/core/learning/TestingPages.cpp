/*
 * Turns a TestingProcess into what the testing windows show: the HTML question page of the current
 * step, the clock line, the results and per-theme analysis tables, the certificate request mail
 * with its enciphered key, and the printable test card. The HTML pages fill a BasicReportExpert
 * loaded from a resource template: values are bound by name, then named template parts are
 * processed in order after beginOutput, and reportText returns the text. The tables read the step
 * statuses and scores that TestingProcess::answer leaves and the totals that TestingProcess::stop
 * computes. The certificate functions read finished, rate and grade, which stop sets.
 */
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

namespace zarvic::core {

namespace {
// Looks the text up in the "TestingPages" translation context; the Russian source strings are the
// lookup keys.
QString tr(const char* text)
{
    return QCoreApplication::translate("TestingPages", text);
}

// Every percentage and minute count on these pages goes through Variants::roundHalfEven, the same
// rounding that TestingProcess::stop uses before it picks the grade, so a shown rate and its grade
// agree.
int rounded(double value)
{
    return int(Variants::roundHalfEven(value));
}

} // namespace

QString buildQuestionPage(TestingProcess& process)
{
    // Null when no step is current; the caller then gets an empty page.
    const ProcessStep* step = process.currentStep();
    if (!step)
        return QString();
    BasicReportExpert engine;
    engine.loadTemplateFromResource(QStringLiteral("TPROGRESS"));
    engine.bind(QStringLiteral("_TITLE_"),
                process.courseName() + QLatin1Char('[') + step->title + QLatin1Char(']'));
    engine.bind(QStringLiteral("_APP_"), applicationTitle());
    engine.bind(QStringLiteral("COURSE"), process.courseName());
    engine.bind(QStringLiteral("STEP_NO"), process.stepNo());
    engine.bind(QStringLiteral("STEP_COUNT"), process.stepCount());
    engine.bind(QStringLiteral("STEP_TITLE"), step->title);
    // Only the question stem goes into the slide, because the options are rendered separately
    // below as QUESTION_ANSWER rows.
    engine.bind(QStringLiteral("STEP_SLIDE"), lineBreaksToHtml(questionStem(step->content)));
    engine.bind(QStringLiteral("STEP_HINT"), step->hint);
    engine.bind(QStringLiteral("STEP_ADDON"), step->addon);
    // An answered question cannot be changed: its choice shows fixed.
    const bool fixed = step->status == ssCompleted;
    engine.bind(QStringLiteral("ANSWER_STATE"), fixed ? QStringLiteral("fixed") : QString());
    engine.bind(QStringLiteral("DISABLED"), fixed ? QStringLiteral("disabled") : QString());
    engine.beginOutput();
    engine.process(QStringLiteral("QUESTION_HEADER"));
    // takeQuestion drops questions without options, so a test step normally has at least one row
    // here.
    const int options = countOptions(step->content);
    for (int n = 1; n <= options; ++n) {
        engine.bind(QStringLiteral("N"), n);
        engine.bind(QStringLiteral("LABEL"), extractOption(step->content, n));
        engine.bind(QStringLiteral("VALUE"), n);
        // Options are numbered from 1, while an unanswered step has choice 0 (as start and resume
        // set it), so no option is checked.
        engine.bind(QStringLiteral("CHECKED"),
                    n == step->choice ? QStringLiteral("CHECKED") : QString());
        engine.process(QStringLiteral("QUESTION_ANSWER"));
    }
    engine.process(QStringLiteral("QUESTION_FOOTER"));
    return engine.reportText();
}

// started and now are day numbers, so multiplying by 86400 gives seconds. The 1e-6 keeps a whole
// number of seconds stored as a fraction of a day from flooring one second short, and a clock
// behind the start clamps to 0.
QString testingTimeText(const TestingProcess& process, int timeLimit, double now)
{
    if (process.status() != psRunning)
        return tr("н/д");
    const qint64 elapsed =
        qint64(std::floor(std::max(0.0, (now - process.started) * 86400.0) + 1e-6));
    // Up to 60 seconds the text shows seconds, after that rounded minutes: 100 s gives 100 / 60 =
    // 1.67, shown as 2 min.
    if (timeLimit == 0) {
        if (elapsed <= 60)
            return tr("Прошло %1 сек. от начала тестирования").arg(elapsed);
        return tr("Прошло %1 мин. от начала тестирования").arg(rounded(double(elapsed) / 60.0));
    }
    // Example: a 20-minute limit with 1130 s elapsed leaves 70 s, shown as rounded(1.17) = 1 min;
    // 45 s left shows seconds; 0 or less reports the time as expired.
    const qint64 remaining = qint64(timeLimit) * 60 - elapsed;
    if (remaining > 60)
        return tr("Осталось %1 мин.").arg(rounded(double(remaining) / 60.0));
    if (remaining >= 1)
        return tr("Осталось %1 сек.").arg(remaining);
    return tr("Время истекло");
}

QList<ResultRow> buildResults(const TestingProcess& process)
{
    QList<ResultRow> rows;
    // Group rows carry a caption but no value; value rows fall under the last group and use colour
    // 0, the default text colour, unless one is given.
    auto group = [&](const QString& caption) { rows.append({caption, QString(), true, 0}); };
    auto value = [&](const QString& caption, const QString& text, unsigned color = 0) {
        rows.append({caption, text, false, color});
    };
    group(tr("Тестирование"));
    value(process.isTest ? tr("Тестирование по тесту") : tr("Тестирование по курсу"),
          process.courseName());
    value(tr("Начало тестирования"), dateTimeToText(process.started));
    value(tr("Завершение тестирования"), dateTimeToText(process.finished));
    if (process.status() == psTimedOut)
        value(tr("Причина завершения"), tr("превышение отведенного времени"));
    // Same 60-second boundary as the clock line; a duration of 0 seconds adds no duration row.
    if (process.duration > 60)
        value(tr("Продолжительность, мин."),
              QString::number(rounded(double(process.duration) / 60.0)));
    else if (process.duration >= 1)
        value(tr("Продолжительность, сек."), QString::number(process.duration));

    group(tr("Результаты"));
    const int allowed = process.content().testingConditions.attempts;
    // An attempts limit below 1 means no limit, so only the count is shown; otherwise the row
    // reads "used N of M".
    if (allowed < 1)
        value(tr("Сделано попыток"), QString::number(process.attempts));
    else
        value(tr("Использовано попыток"), tr("%1 из %2").arg(process.attempts).arg(allowed));
    int wrong = 0;
    int unanswered = 0;
    // Each step falls into exactly one bucket: not completed counts as unanswered, completed with
    // score 0 as wrong, and the rest count as correct. Example: 10 steps, 2 unanswered and 3 wrong
    // give 5 correct.
    for (int i = 0; i < process.stepCount(); ++i) {
        const ProcessStep* step = process.stepAt(i);
        if (step->status != ssCompleted)
            ++unanswered;
        else if (step->result == 0)
            ++wrong;
    }
    value(tr("Количество вопросов"), QString::number(process.stepCount()));
    value(tr("Количество правильных ответов"),
          QString::number(process.stepCount() - wrong - unanswered));
    value(tr("Количество неправильных ответов"), QString::number(wrong));
    if (unanswered > 0)
        value(tr("Количество пропущенных вопросов"), QString::number(unanswered));
    value(tr("Результат"),
          tr("%1% (%2)").arg(rounded(double(process.rate))).arg(gradeName(process.grade)),
          gradeColor(process.grade));
    // The closing group has no value row; whether it says passed or not comes from
    // TestingProcess::passed, the same rule the other windows use.
    group(process.passed() ? tr("Тестирование пройдено") : tr("Тестирование не пройдено"));
    return rows;
}

QList<AnalysisRow> buildAnalysis(const TestingProcess& process)
{
    QList<AnalysisRow> rows;
    for (int k = 0; k < process.sectionCount(); ++k) {
        const int id = process.sectionId(k);
        int n = 0;
        int s = 0;
        // Only completed steps of the theme count. Scores are 0 or 100, so the mean is the
        // percentage of right answers: 2 right of 3 answered gives 200 / 3 = 66.7, rated 67.
        for (int i = 0; i < process.stepCount(); ++i) {
            const ProcessStep* step = process.stepAt(i);
            if (step->sectionId == id && step->status == ssCompleted) {
                ++n;
                s += step->result;
            }
        }
        AnalysisRow row;
        row.count = n;
        // A section can have no completed steps, either because none was answered or because
        // selectQuestions cut all of its questions. Such a row gets count 0 and stays unrated.
        if (n > 0) {
            // A theme without answered questions gets no rating rather than 0 / 0.
            row.rated = true;
            row.rating = rounded(double(s) / double(n));
            row.grade = gradeOf(row.rating, process.content().scale);
            row.caption = process.sectionName(k) + QStringLiteral(" (") + gradeName(row.grade) +
                          QLatin1Char(')');
        } else {
            row.caption = process.sectionName(k);
        }
        rows.append(row);
    }
    // The sort is stable, so themes with equal ratings keep their section order. When exactly one
    // of two rows is rated, returning a.rated puts the rated row first.
    std::stable_sort(rows.begin(), rows.end(), [](const AnalysisRow& a, const AnalysisRow& b) {
        if (a.rated != b.rated)
            return a.rated;
        return a.rating > b.rating;
    });
    return rows;
}

bool CertificateFields::complete() const
{
    // Whitespace-only input counts as empty, so all seven fields need visible text.
    for (const QString* f :
         {&lastName, &firstName, &patronymic, &phone, &city, &postalCode, &address}) {
        if (f->trimmed().isEmpty())
            return false;
    }
    return true;
}

QStringList certificateKeyData(const CertificateFields& f, const TestingProcess& process)
{
    // The lines always come in this fixed order. RATE uses the system locale with 15 significant
    // digits, so its decimal separator depends on the machine and a float rate of 200/3 prints as
    // 66.6666641235352.
    const std::pair<const char*, QString> values[] = {
        {"LNAME", f.lastName},
        {"FNAME", f.firstName},
        {"PNAME", f.patronymic},
        {"PHONE", f.phone},
        {"CITY", f.city},
        {"POSTALCODE", f.postalCode},
        {"ADDR", f.address},
        {"COURSECODE", process.courseCode()},
        {"COURSE", process.courseName()},
        {"FINISHED", dateTimeToText(process.finished)},
        {"RATE", QLocale::system().toString(double(process.rate), 'g', 15)},
        {"GRADE", gradeName(process.grade)},
    };
    QStringList lines;
    for (const auto& [name, value] : values) {
        // An empty value drops its whole line; an empty patronymic, for example, leaves out PNAME.
        if (!value.isEmpty())
            lines.append(QLatin1String(name) + QLatin1Char('=') + value);
    }
    return lines;
}

QString certificateKey(const CertificateFields& fields, const TestingProcess& process)
{
    // The lines are joined with CRLF and passed through trimControls, then enciphered with the
    // certificate key and chaos constant. The enciphered bytes are read as Latin-1 and trimmed
    // again.
    const QString data =
        trimControls(certificateKeyData(fields, process).join(QStringLiteral("\r\n")));
    return trimControls(QString::fromLatin1(
        encipherText(data, ContentKeys::certificate(), ContentKeys::kCertificateChaos)));
}

QString certificateSubject()
{
    return tr("Запрос на сертификат");
}

QString certificateBody(const CertificateFields& f, const TestingProcess& process,
                        const QString& key)
{
    // The key sits between the bracket marker lines so it can be picked out of the mail text. It
    // should be the certificateKey result for the same fields and process. The body shows the
    // rounded rate, while the key carries the full-precision one.
    const QStringList lines = {
        tr("Настоящим запрашивается сертификат"),
        tr("на имя %1 %2 %3").arg(f.lastName, f.firstName, f.patronymic),
        tr("о завершении %1 курса \"%2\" с результатом %3 (%4).")
            .arg(dateTimeToText(process.finished), process.courseName())
            .arg(rounded(double(process.rate)))
            .arg(gradeName(process.grade)),
        tr("Доставка сертификата: %1, %2, %3").arg(f.postalCode, f.city, f.address),
        tr("Ниже следует ключ для подтверждения сертификата:"),
        QStringLiteral("[[[[[[[[[["),
        key,
        QStringLiteral("]]]]]]]]]]"),
        QString(),
        tr("Это сообщение сформировано автоматически. Просьба не менять его содержание."),
    };
    return trimControls(lines.join(QStringLiteral("\r\n")));
}

QString buildTestCard(TestingProcess& process, int maxQuestions, bool randomOrder,
                      const std::function<bool(int percent)>& progress)
{
    DataRecords records;
    // NPP keeps each step's one-based test position, so the test order can be restored after the
    // shuffle.
    for (int i = 0; i < process.stepCount(); ++i) {
        const ProcessStep* step = process.stepAt(i);
        DataBinding* r = records.insert();
        r->setValue(QStringLiteral("NPP"), i + 1);
        r->setValue(QStringLiteral("OID"), step->title);
        r->setValue(QStringLiteral("QUESTION"), step->content);
        r->setValue(QStringLiteral("ANSWER"), step->mask);
    }
    // With no steps the bound is 999, so any smaller maxQuestions still goes through the shuffle,
    // on an empty list.
    const int maximum = process.stepCount() > 0 ? process.stepCount() : 999;
    // Without random order and with maxQuestions covering every step, the records stay in test
    // order untouched. Otherwise they are shuffled and cut from the end, with a negative maximum
    // clamped to 0, then sorted back by NPP unless random order is asked. Example: 10 steps,
    // maxQuestions 4, not random gives 4 random questions printed in test order.
    if (randomOrder || maxQuestions < maximum) {
        records.shuffle(0);
        while (records.count() > std::max(0, maxQuestions))
            records.removeAt(records.count() - 1);
        if (!randomOrder)
            records.sortByInt(QStringLiteral("NPP"));
    }

    BasicReportExpert engine;
    engine.loadTemplateFromResource(QStringLiteral("TESTCARD"));
    engine.templateName = QStringLiteral("testcard");
    const QString title = tr("Тест-анкета");
    engine.bind(QStringLiteral("_TITLE_"), title);
    engine.bind(QStringLiteral("_APP_"), applicationTitle());
    engine.bind(QStringLiteral("_TIME_"),
                QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    engine.beginOutput();
    engine.bind(QStringLiteral("TEST"), process.courseName());
    engine.bind(QStringLiteral("_ROWS_"), records.count());
    engine.process(QStringLiteral("testcard:DATA_HEADER"));
    for (int k = 0; k < records.count(); ++k) {
        // The percentage is k * 100 / count, so it starts at 0 and never reaches 100. On false the
        // engine is cleared and the exception thrown, so no partial card is returned.
        if (progress && !progress(k * 100 / records.count())) {
            engine.clear();
            throw EBreakSignaledException();
        }
        const DataBinding* r = records.items(k);
        const QString text = r->asString(QStringLiteral("QUESTION"));
        const int answer = r->asInteger(QStringLiteral("ANSWER"));
        engine.bind(QStringLiteral("_ROW_"), QString::number(k + 1));
        // Rows alternate starting with 0 on the first row.
        engine.bind(QStringLiteral("_GRAY_"),
                    k % 2 == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        engine.bind(QStringLiteral("OID"), r->asString(QStringLiteral("OID")));
        engine.bind(QStringLiteral("QUESTION_FULL"), lineBreaksToHtml(text));
        engine.bind(QStringLiteral("QUESTION_SHORT"), lineBreaksToHtml(questionStem(text)));
        // The right option is wrapped in a u tag for the version of the question that shows its
        // answer.
        engine.bind(QStringLiteral("QUESTION_ANS"),
                    lineBreaksToHtml(tagOption(text, answer, QStringLiteral("u"))));
        QStringList answers;
        for (int n = 1; n <= countOptions(text); ++n) {
            engine.bind(QStringLiteral("ANSWER"), lineBreaksToHtml(extractOption(text, n)));
            // The text returned for each option's CORRECT_ANSWER or INCORRECT_ANSWER part is
            // collected and joined into ANSWERS, which DATA_ROW then uses.
            answers.append(engine.processDetail(n == answer
                                                    ? QStringLiteral("testcard:CORRECT_ANSWER")
                                                    : QStringLiteral("testcard:INCORRECT_ANSWER")));
        }
        engine.bind(QStringLiteral("ANSWERS"), answers.join(QStringLiteral("\r\n")));
        engine.process(QStringLiteral("testcard:DATA_ROW"));
    }
    engine.process(QStringLiteral("testcard:DATA_FOOTER"));
    engine.endOutput();
    return engine.reportText();
}

} // namespace zarvic::core
