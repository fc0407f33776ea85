/*
 * Turns the learner's attempt log and result history into xAPI statements, exports them as JSON,
 * and writes the history as CSV. Helpers in the anonymous namespace build the actor, verb,
 * activity and context objects. xapiStatements puts together one statement for each logged
 * attempt, plus one for each history entry that has attempts the log lacks, and names each
 * statement by a UUID derived from its content. xapiLearner reads the home page and learner id
 * from the settings file, making and storing the id on first use. xapiExport feeds the log and
 * history on disk into xapiStatements.
 */
#include "core/learning/XapiExport.h"

#include "core/base/ZarvicError.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/IniFile.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <QUuid>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("XapiExport", text);
}

// The name space of the statement ids.
const QUuid kStatements(QStringLiteral("{6f1d3c52-0c9b-4a7e-9d0e-5b2a7c8e4f13}"));

// Human-readable texts are given only under the Russian language tag.
QJsonObject languageMap(const QString& text)
{
    return QJsonObject{{QStringLiteral("ru-RU"), text}};
}

// The verb id is `id` appended to the ADL verbs base, so "passed" gives ".../expapi/verbs/passed".
// The display carries both the English and the Russian word.
QJsonObject verb(const char* id, const char* english, const QString& russian)
{
    return QJsonObject{
        {QStringLiteral("id"),
         QStringLiteral("http://adlnet.gov/expapi/verbs/") + QLatin1String(id)},
        {QStringLiteral("display"), QJsonObject{{QStringLiteral("en-US"), QLatin1String(english)},
                                                {QStringLiteral("ru-RU"), russian}}}};
}

QString activityBase(const XapiLearner& learner)
{
    QString base = learner.homePage;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("xapi/");
}

// A non-zero testId makes the activity a test (an assessment); otherwise it is the course named by
// courseId. Without a code, course 12 gets ".../xapi/course/id/12".
QJsonObject activity(const XapiLearner& learner, int testId, int courseId, const QString& code,
                     const QString& name)
{
    const bool test = testId != 0;
    // Known by its OID when it has one (the same test in every package), else by its id.
    const QString id =
        activityBase(learner) + (test ? QStringLiteral("test/") : QStringLiteral("course/")) +
        (code.isEmpty() ? QStringLiteral("id/") + QString::number(test ? testId : courseId)
                        : QString::fromLatin1(QUrl::toPercentEncoding(code)));
    // The type follows the same test-or-course choice. The name and OID extension are inserted
    // only when non-empty, so an empty value leaves no empty key.
    QJsonObject definition{{QStringLiteral("type"),
                            test ? QStringLiteral("http://adlnet.gov/expapi/activities/assessment")
                                 : QStringLiteral("http://adlnet.gov/expapi/activities/course")}};
    if (!name.isEmpty())
        definition.insert(QStringLiteral("name"), languageMap(name));
    if (!code.isEmpty())
        definition.insert(
            QStringLiteral("extensions"),
            QJsonObject{{activityBase(learner) + QStringLiteral("extensions/oid"), code}});
    return QJsonObject{{QStringLiteral("objectType"), QStringLiteral("Activity")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("definition"), definition}};
}

// The agent is identified by its account, which pairs the home page with the installation id. A
// display name is added, trimmed, only when it has non-blank text.
QJsonObject actor(const XapiLearner& learner)
{
    QJsonObject a{
        {QStringLiteral("objectType"), QStringLiteral("Agent")},
        {QStringLiteral("account"), QJsonObject{{QStringLiteral("homePage"), learner.homePage},
                                                {QStringLiteral("name"), learner.account}}}};
    if (!learner.name.trimmed().isEmpty())
        a.insert(QStringLiteral("name"), learner.name.trimmed());
    return a;
}

// Platform and language are always present. The package extension is added only when a package is
// named, and history statements pass none.
QJsonObject context(const XapiLearner& learner, const QString& package)
{
    QJsonObject c{{QStringLiteral("platform"), QStringLiteral("Zarvic")},
                  {QStringLiteral("language"), QStringLiteral("ru-RU")}};
    if (!package.isEmpty())
        c.insert(
            QStringLiteral("extensions"),
            QJsonObject{{activityBase(learner) + QStringLiteral("extensions/package"), package}});
    return c;
}

// Converted to UTC before formatting, so moments in local time export with milliseconds and no
// local offset.
QString timestamp(const QDateTime& moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// The id is derived from the compact JSON of the statement before the id is inserted. Identical
// statements therefore get the same version-5 UUID under kStatements in every export, and any
// changed field, such as the name or timestamp, gives a different id.
QString statementId(const QJsonObject& statement)
{
    return QUuid::createUuidV5(kStatements, QJsonDocument(statement).toJson(QJsonDocument::Compact))
        .toString(QUuid::WithoutBraces);
}

// A day as shortDate() writes it, in the program's locale or the Russian one.
QDate parseShortDate(const QString& text)
{
    // The system locale is tried first, then the Russian one, and the first valid parse wins. Text
    // that neither can read gives an invalid date.
    for (const QLocale& locale : {QLocale::system(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QDate day = locale.toDate(text, QLocale::ShortFormat);
        if (day.isValid()) {
            // Two-digit years are of this century.
            if (day.year() < 1970)
                day = day.addYears(100);
            return day;
        }
    }
    return QDate();
}

// Reads from the [xAPI] section; an absent or empty key gives `fallback`.
QString settingOrDefault(const IniFile& ini, const QString& key, const QString& fallback)
{
    const QString value = ini.value(QStringLiteral("xAPI"), key);
    return value.isEmpty() ? fallback : value;
}
} // namespace

// Hours, the remaining minutes and the remaining seconds are each written only when non-zero. For
// example, 3665 gives "PT1H1M5S", 3600 gives "PT1H", and zero or a negative value gives "PT0S".
QString isoDuration(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("PT0S");
    QString text = QStringLiteral("PT");
    if (seconds >= 3600)
        text += QString::number(seconds / 3600) + QLatin1Char('H');
    if (seconds % 3600 >= 60)
        text += QString::number(seconds % 3600 / 60) + QLatin1Char('M');
    if (seconds % 60 > 0)
        text += QString::number(seconds % 60) + QLatin1Char('S');
    return text;
}

XapiLearner xapiLearner(const QString& name)
{
    const QString file = ProgramSettings::fileName();
    const IniFile ini = IniFile::load(file);
    XapiLearner learner;
    const QUrl site(ProgramSettings::publisherSite());
    // Without a HomePage setting, the publisher site stripped of path, query, fragment and user
    // info is used when it parses with a host; otherwise a fixed fallback address is used.
    learner.homePage =
        settingOrDefault(ini, QStringLiteral("HomePage"),
                         site.isValid() && !site.host().isEmpty()
                             ? site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                             QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                   .toString()
                             : QStringLiteral("https://kestrin-agency.example"));
    learner.account = ini.value(QStringLiteral("xAPI"), QStringLiteral("Learner"));
    if (learner.account.isEmpty()) {
        // The random id is made before the update, so the closure only decides whether to store
        // it.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString error;
        // The closure reads the key again from the settings it is given before writing. A failed
        // update throws ZarvicError naming the file and the error reported.
        if (!IniFile::update(
                file,
                [&](IniFile& settings) {
                    // Another program may have made one meanwhile: that one stays.
                    learner.account =
                        settings.value(QStringLiteral("xAPI"), QStringLiteral("Learner"));
                    if (learner.account.isEmpty()) {
                        learner.account = id;
                        settings.setValue(QStringLiteral("xAPI"), QStringLiteral("Learner"), id);
                    }
                },
                &error))
            throw ZarvicError(
                tr("Не удалось сохранить код ученика в файле %1: %2").arg(file, error));
    }
    learner.name = name;
    // A blank `name` is replaced by the non-blank values of these three keys of the
    // TViewTestingResultForm section, taken in this order and joined with spaces. When all three
    // are blank, the name stays empty.
    if (learner.name.trimmed().isEmpty()) {
        QStringList parts;
        for (const char* key : {"edLName.Text", "edFName.Text", "edPName.Text"}) {
            const QString part =
                ini.value(QStringLiteral("TViewTestingResultForm"), QLatin1String(key)).trimmed();
            if (!part.isEmpty())
                parts.append(part);
        }
        learner.name = parts.join(QLatin1Char(' '));
    }
    return learner;
}

QJsonArray xapiStatements(const QList<AttemptRecord>& log, const QList<TestResult>& history,
                          const XapiLearner& learner, const QDateTime& since,
                          const XapiLookup& lookup)
{
    QJsonArray statements;
    // With a valid `since`, statements without a moment or with an earlier one are dropped; with
    // an invalid `since`, all are kept. The id is computed only for statements that are kept.
    const auto add = [&](QJsonObject statement, const QDateTime& moment) {
        if (since.isValid() && (!moment.isValid() || moment < since))
            return;
        statement.insert(QStringLiteral("id"), statementId(statement));
        statements.append(statement);
    };
    // Logged attempts are counted for each (testId, courseId) pair. The log loop must finish
    // first, so that the history loop below sees complete counts.
    QHash<QPair<int, int>, int> logged;
    for (const AttemptRecord& r : log) {
        ++logged[{r.testId, r.courseId}];
        // The attempt's end, its start plus `duration` seconds, serves both as the timestamp and
        // as the moment checked against `since`.
        const QDateTime finished = r.started.addSecs(r.duration);
        // The rate is on a 0–100 scale, so rate 85 gives scaled 0.85 and raw 85.
        const QJsonObject result{
            {QStringLiteral("score"), QJsonObject{{QStringLiteral("scaled"), r.rate / 100.0},
                                                  {QStringLiteral("raw"), r.rate},
                                                  {QStringLiteral("min"), 0},
                                                  {QStringLiteral("max"), 100}}},
            {QStringLiteral("success"), r.passed},
            {QStringLiteral("completion"), true},
            {QStringLiteral("duration"), isoDuration(r.duration)}};
        add(QJsonObject{{QStringLiteral("actor"), actor(learner)},
                        {QStringLiteral("verb"),
                         r.passed ? verb("passed", "passed", QStringLiteral("сдал"))
                                  : verb("failed", "failed", QStringLiteral("не сдал"))},
                        {QStringLiteral("object"),
                         activity(learner, r.testId, r.courseId, r.code, r.name)},
                        {QStringLiteral("result"), result},
                        {QStringLiteral("context"), context(learner, r.package)},
                        {QStringLiteral("timestamp"), timestamp(finished)}},
            finished);
    }
    for (const TestResult& h : history) {
        // A history entry yields a statement only when its count exceeds the attempts logged for
        // the same pair. Count 3 with 3 logged gives nothing; count 5 with 3 logged gives one
        // completed statement.
        if (h.count <= logged.value({h.testId, h.courseId}))
            continue;
        QString code, name;
        // Without a lookup, code and name stay empty, so the activity uses its numeric id and has
        // no name.
        if (lookup)
            lookup(h.testId, h.courseId, code, name);
        const QDate day = parseShortDate(h.date);
        // An unreadable date leaves the moment invalid. The statement then has no timestamp and is
        // dropped whenever `since` is valid.
        const QDateTime moment = day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
        QJsonObject statement{
            {QStringLiteral("actor"), actor(learner)},
            {QStringLiteral("verb"), verb("completed", "completed", QStringLiteral("завершил"))},
            {QStringLiteral("object"), activity(learner, h.testId, h.courseId, code, name)},
            {QStringLiteral("result"),
             QJsonObject{{QStringLiteral("score"),
                          QJsonObject{{QStringLiteral("scaled"), double(h.best) / 100.0},
                                      {QStringLiteral("raw"), double(h.best)},
                                      {QStringLiteral("min"), 0},
                                      {QStringLiteral("max"), 100}}},
                         {QStringLiteral("completion"), true}}},
            {QStringLiteral("context"), context(learner, QString())}};
        if (moment.isValid())
            statement.insert(QStringLiteral("timestamp"), timestamp(moment));
        add(statement, moment);
    }
    return statements;
}

// Errors from loading the log or history propagate to the caller.
QByteArray xapiExport(const XapiLearner& learner, const QDateTime& since, const XapiLookup& lookup)
{
    return QJsonDocument(
               xapiStatements(loadAttemptLog(), loadAllTestResults(), learner, since, lookup))
        .toJson(QJsonDocument::Indented);
}

// Best is written with three decimals, and the date is quoted with inner quotes doubled, so 1"2
// becomes "1""2". The ids and count are not quoted.
QByteArray resultsCsv(const QList<TestResult>& results)
{
    QByteArray csv = "test,course,count,best,date\n";
    for (const TestResult& r : results)
        csv += QStringLiteral("%1,%2,%3,%4,\"%5\"\n")
                   .arg(r.testId)
                   .arg(r.courseId)
                   .arg(r.count)
                   .arg(double(r.best), 0, 'f', 3)
                   .arg(QString(r.date).replace(QLatin1Char('"'), QStringLiteral("\"\"")))
                   .toUtf8();
    return csv;
}

} // namespace zarvic::core
