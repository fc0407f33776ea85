/*
 * Tests the xAPI export of test attempts: ISO 8601 duration text, a large attempt history exported
 * as JSON statements, and the learner identity read from the program settings. StatementRules
 * checks each exported statement against the xAPI data rules and returns every broken rule as
 * text, so an empty list means the statement passed. rulesCatchFaults shows those checks fire by
 * corrupting a sound statement one path at a time. initTestCase points XDG_DATA_HOME into a
 * temporary directory, and init deletes the results file, attempt log and settings before every
 * test, so each test starts with no stored history.
 */
#include "TestSupport.h"
#include "core/learning/AttemptLog.h"
#include "core/learning/TestResults.h"
#include "core/learning/XapiExport.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// The rules of xAPI 1.0.3 (Data, section 2) that a statement made by a learning record
// provider must keep, as a list of what is broken; empty when the statement is sound.
class StatementRules
{
public:
    // Faults are cleared on every call, so one instance can check statement after statement. A
    // missing part is read as an empty object or an undefined value, so the helpers still run and
    // report what is absent.
    QStringList check(const QJsonObject& s)
    {
        m_faults.clear();
        // The whole tree is walked for nulls first; each helper below looks only at its own
        // properties.
        noNulls(s, QStringLiteral("statement"));
        allowed(s,
                {"id", "actor", "verb", "object", "result", "context", "timestamp", "stored",
                 "authority", "version", "attachments"},
                QStringLiteral("statement"));
        // Only lower-case UUIDs of versions 1–5 with a variant digit of 8, 9, a or b pass. The id
        // is optional, but when present it must match.
        static const QRegularExpression uuid(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        if (s.contains(QLatin1String("id")) &&
            !uuid.match(s[QLatin1String("id")].toString()).hasMatch())
            fault(QStringLiteral("id is not a UUID"));
        // When verb is missing, this adds 'no verb', and the verb checks below, run on an empty
        // object, also report a non-IRI id and a missing language map.
        for (const char* required : {"actor", "verb", "object"})
            if (!s.value(QLatin1String(required)).isObject())
                fault(QStringLiteral("no %1").arg(QLatin1String(required)));
        agent(s[QLatin1String("actor")].toObject());
        const QJsonObject verb = s[QLatin1String("verb")].toObject();
        allowed(verb, {"id", "display"}, QStringLiteral("verb"));
        iri(verb[QLatin1String("id")], QStringLiteral("verb id"));
        languageMap(verb[QLatin1String("display")], QStringLiteral("verb display"));
        activity(s[QLatin1String("object")].toObject());
        if (s.contains(QLatin1String("result")))
            result(s[QLatin1String("result")].toObject());
        if (s.contains(QLatin1String("context")))
            context(s[QLatin1String("context")].toObject());
        if (s.contains(QLatin1String("timestamp")))
            timestamp(s[QLatin1String("timestamp")]);
        return m_faults;
    }

private:
    void fault(const QString& text) { m_faults.append(text); }

    // Reports each key of o that is not in names, naming what as its owner; the comparison is
    // case-sensitive, as JSON keys are.
    void allowed(const QJsonObject& o, std::initializer_list<const char*> names,
                 const QString& what)
    {
        QSet<QString> known;
        for (const char* n : names)
            known.insert(QLatin1String(n));
        for (const QString& key : o.keys())
            if (!known.contains(key))
                fault(QStringLiteral("%1 has an unknown property %2").arg(what, key));
    }

    // Recurses through objects and arrays and builds a path such as statement.context.platform, or
    // a '[]' suffix for array items, so the fault names where the null sits.
    void noNulls(const QJsonValue& v, const QString& where)
    {
        if (v.isNull())
            fault(QStringLiteral("null value in %1").arg(where));
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                noNulls(it.value(), where + QLatin1Char('.') + it.key());
        }
        if (v.isArray())
            for (const QJsonValue& item : v.toArray())
                noNulls(item, where + QStringLiteral("[]"));
    }

    // An absolute IRI (RFC 3987): a scheme, no blanks, none of the characters IRIs exclude.
    void iri(const QJsonValue& v, const QString& what, bool locator = false)
    {
        // A scheme that starts with a letter, then ':' and at least one character, with no
        // whitespace or excluded characters. Non-ASCII letters pass, so a Cyrillic path is fine
        // unless it holds a blank.
        static const QRegularExpression absolute(
            QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:[^\\s<>\"{}|\\\\^`]+$"));
        // With locator set, the IRI must also be an http or https URL with a host; this is used
        // for the account home page.
        static const QRegularExpression web(QStringLiteral("^https?://[^/\\s]+"));
        const QString text = v.toString();
        // A value that is not a string converts to empty text, so the fault shows an empty IRI.
        if (!v.isString() || !absolute.match(text).hasMatch())
            fault(QStringLiteral("%1 is not an absolute IRI: %2").arg(what, text));
        else if (locator && !web.match(text).hasMatch())
            fault(QStringLiteral("%1 is not an IRL: %2").arg(what, text));
    }

    void languageMap(const QJsonValue& v, const QString& what)
    {
        // Accepts a 2–3 letter language with an optional 4-letter script and a 2-letter or 3-digit
        // region, such as ru-RU; tags with variants or extensions fail.
        static const QRegularExpression tag(
            QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z]{4})?(-([A-Za-z]{2}|[0-9]{3}))?$"));
        // An empty map is also a fault, so a display or name must carry at least one language.
        if (!v.isObject() || v.toObject().isEmpty()) {
            fault(QStringLiteral("%1 is not a language map").arg(what));
            return;
        }
        const QJsonObject map = v.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!tag.match(it.key()).hasMatch())
                fault(QStringLiteral("%1: %2 is not a language tag").arg(what, it.key()));
            if (!it.value().isString() || it.value().toString().isEmpty())
                fault(QStringLiteral("%1: no text for %2").arg(what, it.key()));
        }
    }

    // An Agent identified by exactly one inverse functional identifier.
    void agent(const QJsonObject& a)
    {
        allowed(a, {"objectType", "name", "mbox", "mbox_sha1sum", "openid", "account"},
                QStringLiteral("actor"));
        // objectType may be left out, but when given it must be Agent.
        if (a.contains(QLatin1String("objectType")) &&
            a[QLatin1String("objectType")].toString() != QLatin1String("Agent"))
            fault(QStringLiteral("actor is not an Agent"));
        // Counts the identifiers present; both zero and two fail, so adding mbox to an actor that
        // has an account reports 'actor has 2 identifiers'.
        int ifis = 0;
        for (const char* ifi : {"mbox", "mbox_sha1sum", "openid", "account"})
            ifis += a.contains(QLatin1String(ifi)) ? 1 : 0;
        if (ifis != 1)
            fault(QStringLiteral("actor has %1 identifiers").arg(ifis));
        if (a.contains(QLatin1String("name")) && !a[QLatin1String("name")].isString())
            fault(QStringLiteral("actor name is not a text"));
        if (a.contains(QLatin1String("account"))) {
            const QJsonObject account = a[QLatin1String("account")].toObject();
            allowed(account, {"homePage", "name"}, QStringLiteral("account"));
            // The home page is checked as a locator, so a non-web IRI such as a urn fails here.
            iri(account[QLatin1String("homePage")], QStringLiteral("account homePage"), true);
            if (account[QLatin1String("name")].toString().isEmpty())
                fault(QStringLiteral("account without a name"));
        }
    }

    void activity(const QJsonObject& o)
    {
        allowed(o, {"objectType", "id", "definition"}, QStringLiteral("object"));
        if (o.contains(QLatin1String("objectType")) &&
            o[QLatin1String("objectType")].toString() != QLatin1String("Activity"))
            fault(QStringLiteral("object is not an Activity"));
        iri(o[QLatin1String("id")], QStringLiteral("object id"));
        // Without a definition only the id is checked.
        if (!o.contains(QLatin1String("definition")))
            return;
        const QJsonObject d = o[QLatin1String("definition")].toObject();
        allowed(d,
                {"name", "description", "type", "moreInfo", "extensions", "interactionType",
                 "correctResponsesPattern", "choices", "scale", "source", "target", "steps"},
                QStringLiteral("definition"));
        if (d.contains(QLatin1String("name")))
            languageMap(d[QLatin1String("name")], QStringLiteral("activity name"));
        if (d.contains(QLatin1String("type")))
            iri(d[QLatin1String("type")], QStringLiteral("activity type"));
        // Extensions are checked even when absent, because the helper returns at once for an
        // undefined value.
        extensions(d[QLatin1String("extensions")], QStringLiteral("activity extensions"));
    }

    void extensions(const QJsonValue& v, const QString& what)
    {
        // Absent extensions pass; present ones must be an object, and each key must be an absolute
        // IRI. A non-object value yields no keys, so only the one fault is added.
        if (v.isUndefined())
            return;
        if (!v.isObject())
            fault(QStringLiteral("%1 is not an object").arg(what));
        for (const QString& key : v.toObject().keys())
            iri(QJsonValue(key), what + QStringLiteral(" key"));
    }

    void result(const QJsonObject& r)
    {
        allowed(r, {"score", "success", "completion", "response", "duration", "extensions"},
                QStringLiteral("result"));
        if (r.contains(QLatin1String("score"))) {
            const QJsonObject score = r[QLatin1String("score")].toObject();
            allowed(score, {"scaled", "raw", "min", "max"}, QStringLiteral("score"));
            // The default of 99 lies outside -1..1, so a scaled value that is not a number is
            // reported as 99; the contains test keeps an absent scaled from failing.
            const double scaled = score[QLatin1String("scaled")].toDouble(99);
            if (score.contains(QLatin1String("scaled")) && (scaled < -1 || scaled > 1))
                fault(QStringLiteral("scaled score %1 outside -1..1").arg(scaled));
            const double raw = score[QLatin1String("raw")].toDouble();
            // A missing min or max becomes ±1e300, so only the bounds actually given constrain
            // raw. A missing raw reads as 0, and equal bounds fail on their own.
            const double min = score[QLatin1String("min")].toDouble(-1e300);
            const double max = score[QLatin1String("max")].toDouble(1e300);
            if (min >= max || raw < min || raw > max)
                fault(QStringLiteral("raw score %1 not within %2..%3").arg(raw).arg(min).arg(max));
        }
        for (const char* flag : {"success", "completion"})
            if (r.contains(QLatin1String(flag)) && !r[QLatin1String(flag)].isBool())
                fault(QStringLiteral("%1 is not a boolean").arg(QLatin1String(flag)));
        if (r.contains(QLatin1String("duration"))) {
            // ISO 8601 durations in the forms xAPI allows, at least one part given.
            static const QRegularExpression duration(
                QStringLiteral("^P(?!$)(\\d+Y)?(\\d+M)?(\\d+W)?(\\d+D)?(T(?=\\d)(\\d+H)?(\\d+M)?("
                               "\\d+(\\.\\d+)?S)?)?$"));
            // The lookahead after P rejects a bare 'P', and the one after T requires a digit, so
            // 'PT' fails. 'P5S' fails because seconds may only follow T.
            if (!duration.match(r[QLatin1String("duration")].toString()).hasMatch())
                fault(QStringLiteral("duration %1 is not ISO 8601")
                          .arg(r[QLatin1String("duration")].toString()));
        }
        extensions(r[QLatin1String("extensions")], QStringLiteral("result extensions"));
    }

    void context(const QJsonObject& c)
    {
        allowed(c,
                {"registration", "instructor", "team", "contextActivities", "revision", "platform",
                 "language", "statement", "extensions"},
                QStringLiteral("context"));
        // context.language holds one tag rather than a map, so it is wrapped in a one-entry map
        // with placeholder text to reuse the tag check.
        if (c.contains(QLatin1String("language")))
            languageMap(QJsonObject{{c[QLatin1String("language")].toString(), QStringLiteral("x")}},
                        QStringLiteral("context language"));
        extensions(c[QLatin1String("extensions")], QStringLiteral("context extensions"));
    }

    void timestamp(const QJsonValue& v)
    {
        // The pattern requires seconds and an explicit zone, Z or an offset. QDateTime then
        // rejects values the pattern lets through, such as month 13.
        static const QRegularExpression iso(QStringLiteral(
            "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
        if (!iso.match(v.toString()).hasMatch() ||
            !QDateTime::fromString(v.toString(), Qt::ISODateWithMs).isValid())
            fault(QStringLiteral("timestamp %1 is not ISO 8601").arg(v.toString()));
    }

    // Faults gathered by the current check call.
    QStringList m_faults;
};

// Seconds of an ISO 8601 duration of hours, minutes and seconds.
qint64 seconds(const QString& duration)
{
    // Only hours, minutes and seconds are read. Absent groups capture empty text that converts to
    // 0, so 'PT2H5S' gives 7205 and a text that does not match gives 0.
    static const QRegularExpression parts(
        QStringLiteral("^PT(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?$"));
    const QRegularExpressionMatch m = parts.match(duration);
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
           m.captured(3).toLongLong();
}
} // namespace

class TestXapi : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Set once before every test, so the per-user data location used during the run lies
        // inside the temporary directory.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
    }

    void init()
    {
        // With no stored settings the learner has no name unless a test writes one.
        QFile::remove(resultsFileName());
        QFile::remove(attemptLogFileName());
        QFile::remove(ProgramSettings::fileName());
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Hours are the largest unit, so more than a day stays in hours (90061 s gives 25H1M1S).
        // Zero parts are left out, but zero in total gives PT0S.
        QTest::newRow("none") << qint64(0) << "PT0S";
        QTest::newRow("seconds") << qint64(59) << "PT59S";
        QTest::newRow("a minute") << qint64(60) << "PT1M";
        QTest::newRow("hours, no minutes") << qint64(7205) << "PT2H5S";
        QTest::newRow("a day and more") << qint64(90061) << "PT25H1M1S";
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(isoDuration(seconds), text);
    }

    // Many attempts recorded the player's way (history and log under one lock), some history
    // from before the log, Russian names with the characters that break naive writers: every
    // statement keeps the rules, and says what the attempt was.
    void manyAttempts()
    {
        // A fixed seed makes the durations, rates and answer counts the same on every run, so a
        // failure can be repeated.
        QRandomGenerator random(20261213);
        // The names and codes hold quotes, a backslash, a tab, '%', '/', '?', '#' and '&' to
        // exercise JSON escaping and IRI encoding. The empty code takes the path where the id is
        // built from the number.
        const QStringList names = {QStringLiteral("Кассовые операции «Ёлка» \"№ 1\""),
                                   QStringLiteral("Д'Артаньян\\Жёлудев\tЪ — тест"),
                                   QStringLiteral("Прием наличных: 100% / 50%")};
        const QStringList codes = {QStringLiteral("1.40"), QStringLiteral("КО-12/«А» ?#&"),
                                   QString()};
        // History from before the log: test 5 taken 3 times, course 6 once.
        saveTestResult(5, 0, 40.0f);
        // Saved without an attempt record, these results give the history more attempts than the
        // log holds. The export later turns test 5 and course 6 into one completed statement each.
        saveTestResult(5, 0, 72.5f);
        saveTestResult(5, 0, 10.0f);
        saveTestResult(0, 6, 100.0f);
        const int count = 120;
        QList<AttemptRecord> written;
        for (int i = 0; i < count; ++i) {
            AttemptRecord r;
            // Every third attempt (i = 0, 3, 6, …) belongs to course 40 or 41; the others belong
            // to tests 1–4.
            const bool test = i % 3 != 0;
            r.testId = test ? 1 + i % 4 : 0;
            r.courseId = test ? 0 : 40 + i % 2;
            r.code = codes[i % codes.size()];
            r.name = names[i % names.size()];
            r.package = QStringLiteral("Пакет «Касса» 2026");
            r.started =
                QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, 7), Qt::UTC);
            // Durations reach 99999 s and rates run from 0 to 100 in steps of 0.001; an attempt
            // passes at 50 or more.
            r.duration = int(random.bounded(100000));
            r.rate = random.bounded(100001) / 1000.0;
            r.passed = r.rate >= 50;
            r.timedOut = i % 7 == 0;
            r.questions = 10;
            r.answered = int(random.bounded(11));
            // Passing the record writes both the result history and a log line.
            saveTestResult(r.testId, r.courseId, float(r.rate), &r);
            written.append(r);
        }
        // A line a crash cut short is skipped, and the log goes on after it.
        {
            QFile log(attemptLogFileName());
            QVERIFY(log.open(QIODevice::Append));
            // The cut-off line sits between two valid attempts, so the load must skip it and still
            // read the one after it.
            log.write(written.last().line().left(40));
        }
        // The final attempt copies the previous one with rate 12.5 and goes to the log after the
        // broken line.
        AttemptRecord last = written.last();
        last.rate = 12.5;
        saveTestResult(last.testId, last.courseId, float(last.rate), &last);
        written.append(last);

        int skipped = 0;
        const QList<AttemptRecord> log = loadAttemptLog(&skipped);
        // Exactly the one cut line is skipped, and every written attempt comes back in order with
        // the same line text.
        QCOMPARE(skipped, 1);
        QCOMPARE(log.size(), written.size());
        for (int i = 0; i < log.size(); ++i)
            QCOMPARE(log[i].line(), written[i].line());

        // Last and first names are stored under the result form's settings keys; the learner name
        // joins them as last name, a space, then first name.
        IniFile::update(ProgramSettings::fileName(), [](IniFile& ini) {
            ini.setValue(QStringLiteral("TViewTestingResultForm"), QStringLiteral("edLName.Text"),
                         QStringLiteral("Щербакова-Д'Оре"));
            ini.setValue(QStringLiteral("TViewTestingResultForm"), QStringLiteral("edFName.Text"),
                         QStringLiteral("Алёна \"Ёж\""));
        });
        const XapiLearner learner = xapiLearner();
        QCOMPARE(learner.name, QStringLiteral("Щербакова-Д'Оре Алёна \"Ёж\""));
        // The home page is a fixed https address, so the locator check in StatementRules accepts
        // it.
        QCOMPARE(learner.homePage, QStringLiteral("https://kestrin-agency.example"));
        QCOMPARE(xapiLearner().account, learner.account); // kept for the installation

        const QByteArray json = xapiExport(learner);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray statements = doc.array();
        // One statement per logged attempt, followed by one each for the older test 5 and course 6
        // entries.
        QCOMPARE(statements.size(), written.size() + 2);
        StatementRules rules;
        QSet<QString> ids;
        for (int i = 0; i < statements.size(); ++i) {
            const QJsonObject s = statements[i].toObject();
            // The failure message carries the statement's index and all of its faults.
            const QStringList faults = rules.check(s);
            QVERIFY2(faults.isEmpty(), qPrintable(QString::number(i) + QStringLiteral(": ") +
                                                  faults.join(QStringLiteral("; "))));
            ids.insert(s[QLatin1String("id")].toString());
            QCOMPARE(s[QLatin1String("actor")].toObject()[QLatin1String("name")].toString(),
                     learner.name);
            // The two trailing statements have no attempt record and are checked after the loop.
            if (i >= written.size())
                continue;
            const AttemptRecord& r = written[i];
            const QJsonObject result = s[QLatin1String("result")].toObject();
            QCOMPARE(s[QLatin1String("verb")].toObject()[QLatin1String("id")].toString(),
                     r.passed ? QStringLiteral("http://adlnet.gov/expapi/verbs/passed")
                              : QStringLiteral("http://adlnet.gov/expapi/verbs/failed"));
            QCOMPARE(result[QLatin1String("success")].toBool(), r.passed);
            // The scaled score is the rate divided by 100, compared exactly.
            QCOMPARE(result[QLatin1String("score")].toObject()[QLatin1String("scaled")].toDouble(),
                     r.rate / 100.0);
            QCOMPARE(seconds(result[QLatin1String("duration")].toString()), qint64(r.duration));
            // The timestamp marks the end of the attempt, its start plus its duration.
            QCOMPARE(
                QDateTime::fromString(s[QLatin1String("timestamp")].toString(), Qt::ISODateWithMs),
                r.started.addSecs(r.duration));
            const QJsonObject object = s[QLatin1String("object")].toObject();
            // The activity name is a language map that holds the attempt's name under ru-RU.
            QCOMPARE(object[QLatin1String("definition")]
                         .toObject()[QLatin1String("name")]
                         .toObject()[QLatin1String("ru-RU")]
                         .toString(),
                     r.name);
            // With a code, the id decoded from percent-encoding ends in that code; without one it
            // contains '/id/', like the 'test/id/5' of the older entry.
            const QString id = object[QLatin1String("id")].toString();
            QVERIFY2(r.code.isEmpty() ? id.contains(QStringLiteral("/id/"))
                                      : QUrl::fromPercentEncoding(id.toLatin1()).endsWith(r.code),
                     qPrintable(id));
        }
        QCOMPARE(ids.size(), statements.size()); // one id per statement
        // The entries with more attempts than the log holds: completed, with their best rate.
        const QJsonObject older = statements[written.size()].toObject();
        // Test 5's three results of 40, 72.5 and 10 give the best rate, so scaled is 0.725, and
        // this statement carries no success flag.
        QCOMPARE(older[QLatin1String("verb")].toObject()[QLatin1String("id")].toString(),
                 QStringLiteral("http://adlnet.gov/expapi/verbs/completed"));
        QVERIFY(older[QLatin1String("object")].toObject()[QLatin1String("id")].toString().endsWith(
            QStringLiteral("test/id/5")));
        QCOMPARE(older[QLatin1String("result")]
                     .toObject()[QLatin1String("score")]
                     .toObject()[QLatin1String("scaled")]
                     .toDouble(),
                 0.725);
        QVERIFY(!older[QLatin1String("result")].toObject().contains(QLatin1String("success")));
        // With no attempt time of their own, the older entries are stamped with the current time,
        // so their local date is today.
        QCOMPARE(
            QDateTime::fromString(older[QLatin1String("timestamp")].toString(), Qt::ISODateWithMs)
                .toLocalTime()
                .date(),
            QDate::currentDate());
        // The same history exports to the same statements.
        QCOMPARE(xapiExport(learner), json);

        // --since: the attempts that ended on that day or later.
        const QDateTime since(QDate(2026, 7, 1), QTime(0, 0));
        // Counts the attempts whose end is on or after the cut-off. The two older entries add to
        // the expected total only when today is on or after the cut-off date.
        int later = 0;
        for (const AttemptRecord& r : written)
            later += r.started.addSecs(r.duration) >= since ? 1 : 0;
        // The log as loaded is exported, together with every stored result for the older entries.
        const QJsonArray recent = xapiStatements(log, loadAllTestResults(), learner, since);
        // and the older entries, recorded today
        QCOMPARE(recent.size(), later + (QDate::currentDate() >= since.date() ? 2 : 0));
    }

    // The rules above find what a careless writer gets wrong (so a clean export means something).
    void rulesCatchFaults_data()
    {
        QTest::addColumn<QString>("path");
        // Each row gives a dotted path into a sound statement, the value to put there and text
        // that one of the faults must contain.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("fault");
        // The generated actor already has an account, so adding mbox gives two identifiers.
        QTest::newRow("two identifiers")
            << "actor.mbox" << QJsonValue("mailto:a@b.example") << "actor has 2 identifiers";
        QTest::newRow("bare P") << "result.duration" << QJsonValue("P") << "not ISO 8601";
        QTest::newRow("seconds without T")
            << "result.duration" << QJsonValue("P5S") << "not ISO 8601";
        QTest::newRow("score above 1") << "result.score.scaled" << QJsonValue(1.5) << "outside";
        QTest::newRow("blank in IRI")
            << "object.id" << QJsonValue("https://a.example/курс 1") << "not an absolute IRI";
        QTest::newRow("relative IRI")
            << "verb.id" << QJsonValue("verbs/passed") << "not an absolute IRI";
        // QJsonValue() is null, and noNulls reports it with its full path.
        QTest::newRow("null") << "context.platform" << QJsonValue() << "null value";
        QTest::newRow("no zone") << "timestamp" << QJsonValue("2026-12-13T10:00:00")
                                 << "not ISO 8601";
        QTest::newRow("unknown property")
            << "result.grade" << QJsonValue("A") << "unknown property";
    }
    void rulesCatchFaults()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, fault);
        AttemptRecord r;
        r.testId = 3;
        r.name = QStringLiteral("Тест");
        r.started = QDateTime::currentDateTimeUtc();
        // A minimal attempt of test 3 with no stored results gives one statement, checked as sound
        // first, so any fault found later comes from the change.
        QJsonObject s = xapiStatements({r}, {}, xapiLearner())[0].toObject();
        QCOMPARE(StatementRules().check(s), QStringList());
        // Sets `value` at the dotted path.
        std::function<void(QJsonObject&, QStringList)> put = [&](QJsonObject& o, QStringList keys) {
            const QString key = keys.takeFirst();
            if (keys.isEmpty()) {
                o.insert(key, value);
                return;
            }
            // QJsonObject values are copies, so the inner object is changed and written back at
            // each level; missing levels start as empty objects.
            QJsonObject inner = o[key].toObject();
            put(inner, keys);
            o.insert(key, inner);
        };
        put(s, path.split(QLatin1Char('.')));
        const QStringList faults = StatementRules().check(s);
        // The faults are joined so the row's text may match any one of them.
        QVERIFY2(faults.join(QLatin1Char(';')).contains(fault), qPrintable(faults.join(';')));
    }

    // Without personal data the actor is the installation's account alone.
    void anonymousLearner()
    {
        // init removed the settings, so no name is stored, yet an account is still produced.
        const XapiLearner learner = xapiLearner();
        QVERIFY(learner.name.isEmpty());
        QVERIFY(!learner.account.isEmpty());
        AttemptRecord r;
        r.testId = 3;
        r.started = QDateTime::currentDateTimeUtc();
        const QJsonArray statements = xapiStatements({r}, {}, learner);
        QCOMPARE(statements.size(), 1);
        const QJsonObject actor = statements[0].toObject()[QLatin1String("actor")].toObject();
        // Without a name the actor leaves out the name property entirely rather than sending an
        // empty one.
        QVERIFY(!actor.contains(QLatin1String("name")));
        QCOMPARE(StatementRules().check(statements[0].toObject()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestXapi)
#include "tst_xapi.moc"
