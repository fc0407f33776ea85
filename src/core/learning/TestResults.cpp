/*
 * Keeps the best result of each test and course pair in the RESULTS section of the results file.
 * Each pair has three values, T<test>C<course>-COUNT, -BEST (the rate times 1000 as an integer)
 * and -DATE. saveTestResult changes them inside IniFile::update, appending the attempt record
 * through the update's extra callback. loadTestResult reads one pair. loadAllTestResults scans the
 * whole section once, turning names back into id pairs with parseValueName, which must accept
 * exactly the names stem produces.
 */
#include "core/learning/TestResults.h"

#include "core/base/Variants.h"
#include "core/base/ZarvicError.h"
#include "core/learning/AttemptLog.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace zarvic::core {

namespace {
const QString kSection = QStringLiteral("RESULTS");

QString stem(int testId, int courseId)
{
    // Test 5 with course 0 gives "T5C0".
    return QStringLiteral("T%1C%2").arg(testId).arg(courseId);
}

int toInt(const QString& text)
{
    return Variants::toInt(QVariant(text));
}

QString tr(const char* text)
{
    return QCoreApplication::translate("TestResults", text);
}

enum Part
{
    Count,
    Best,
    Date
};

struct ValueName
{
    int testId = 0;
    int courseId = 0;
    Part part = Count;
};

// An id as stem() writes it: decimal, no sign but a minus, no leading zero, within int.
bool parseId(QStringView text, int& id)
{
    const QStringView digits = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    // Zero is accepted only as "0": "-0" and "007" fail, so each id has a single spelling.
    if (digits.isEmpty() || (digits[0] == QLatin1Char('0') && text.size() > 1))
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // toInt reports failure for a value outside int, such as "3000000000".
    id = text.toInt(&ok);
    return ok;
}

// A name "T<test>C<course>-COUNT", "-BEST" or "-DATE" that loadTestResult() would read for some
// pair of ids (letter case ignored as by the INI file), or false.
bool parseValueName(QStringView name, ValueName& parsed)
{
    static const QString suffixes[] = {QStringLiteral("COUNT"), QStringLiteral("BEST"),
                                       QStringLiteral("DATE")};
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    // The last dash is used because ids may be negative: in "T-3C-1-BEST" only the final dash
    // precedes the suffix. A dash below index 2 leaves no room for ids.
    if (dash < 2 || !IniFile::sameName(name.left(1), u"T"))
        return false;
    const QStringView suffix = name.mid(dash + 1);
    const auto known = std::find_if(std::begin(suffixes), std::end(suffixes),
                                    [&](const QString& s) { return IniFile::sameName(suffix, s); });
    if (known == std::end(suffixes))
        return false;
    const QStringView ids = name.mid(1, dash - 1);
    qsizetype c = 0;
    // The first C splits the ids, since digits and a minus never contain C.
    while (c < ids.size() && !IniFile::sameName(ids.mid(c, 1), u"C"))
        ++c;
    if (c == ids.size() || !parseId(ids.left(c), parsed.testId) ||
        !parseId(ids.mid(c + 1), parsed.courseId))
        return false;
    // The suffix table is in Part order: COUNT 0, BEST 1, DATE 2.
    parsed.part = Part(known - std::begin(suffixes));
    return true;
}

TestResult resultFrom(const IniFile& ini, int testId, int courseId)
{
    const QString s = stem(testId, courseId);
    TestResult result;
    result.testId = testId;
    result.courseId = courseId;
    result.count = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
    // BEST holds thousandths of a percent: 87500 reads back as 87.5.
    result.best = float(toInt(ini.value(kSection, s + QStringLiteral("-BEST")))) / 1000.0f;
    result.date = ini.value(kSection, s + QStringLiteral("-DATE"));
    return result;
}
} // namespace

QString resultsFileName()
{
    return localDataFolder() + QStringLiteral("RESULTS.dat");
}

void saveTestResult(int testId, int courseId, float rate, const AttemptRecord* attempt)
{
    QString logError;
    const QString path = resultsFileName();
    const QString s = stem(testId, courseId);
    QString error;
    const bool saved = IniFile::update(
        path,
        [&](IniFile& ini) {
            const int n = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
            const int b = toInt(ini.value(kSection, s + QStringLiteral("-BEST")));
            // The first attempt, or a strictly better rate, replaces the best and its date; an
            // equal rate keeps the earlier date.
            if (n == 0 || float(b) / 1000.0f < rate) {
                ini.setValue(kSection, s + QStringLiteral("-BEST"),
                             QString::number(Variants::roundHalfEven(double(rate) * 1000.0)));
                ini.setValue(kSection, s + QStringLiteral("-DATE"),
                             shortDate(QDate::currentDate()));
            }
            // A count at the top of the range (a file edited by hand) stays there.
            ini.setValue(kSection, s + QStringLiteral("-COUNT"),
                         QString::number(n < std::numeric_limits<int>::max() ? n + 1 : n));
        },
        &error,
        [&](QString*) {
            // The history is kept also when its log cannot be written.
            if (attempt)
                appendAttempt(*attempt, &logError);
            return true;
        });
    if (!saved)
        throw ZarvicError(
            tr("Не удалось сохранить результат тестирования в файле %1: %2").arg(path, error));
    // The history was saved, but the attempt log was not; the caller receives the log's reason.
    if (!logError.isEmpty())
        throw ZarvicError(logError);
}

TestResult loadTestResult(int testId, int courseId)
{
    return resultFrom(IniFile::load(resultsFileName()), testId, courseId);
}

QList<TestResult> loadAllTestResults()
{
    const QString path = resultsFileName();
    IniFile ini;
    QString error;
    // Unlike loadTestResult, an unreadable file here throws.
    if (!IniFile::read(path, ini, &error))
        throw ZarvicError(
            tr("Не удалось прочитать результаты тестирования из файла %1: %2").arg(path, error));

    // One pass over the section. Each value is the first under its name, as loadTestResult()
    // reads it; an entry is listed where its first COUNT stands.
    struct Entry
    {
        int testId = 0;
        int courseId = 0;
        QStringView values[3];
        bool seen[3] = {false, false, false};
    };
    std::vector<Entry> entries;
    std::vector<size_t> listed;
    QHash<std::pair<int, int>, size_t> byIds;
    ini.forEachValue(kSection, [&](QStringView name, QStringView value) {
        ValueName parsed;
        if (!parseValueName(name, parsed))
            return;
        const std::pair<int, int> ids{parsed.testId, parsed.courseId};
        // The three values of an entry stand together, as saveTestResult() writes them.
        size_t at = entries.size();
        // Values of one pair usually follow each other, so the last entry is reused before the
        // hash is consulted.
        if (!entries.empty() && entries.back().testId == ids.first &&
            entries.back().courseId == ids.second)
            at = entries.size() - 1;
        else if (const auto it = byIds.constFind(ids); it != byIds.cend())
            at = *it;
        if (at == entries.size()) {
            byIds.insert(ids, at);
            entries.push_back(Entry{ids.first, ids.second, {}, {}});
        }
        Entry& entry = entries[at];
        if (entry.seen[parsed.part])
            return;
        entry.seen[parsed.part] = true;
        entry.values[parsed.part] = value;
        // An entry that has BEST or DATE but no COUNT is never listed.
        if (parsed.part == Count)
            listed.push_back(at);
    });
    QList<TestResult> results;
    results.reserve(qsizetype(listed.size()));
    // The collected views are turned into strings here, while ini is still in scope.
    for (const size_t at : listed) {
        const Entry& entry = entries[at];
        TestResult result;
        result.testId = entry.testId;
        result.courseId = entry.courseId;
        result.count = toInt(entry.values[Count].toString());
        result.best = float(toInt(entry.values[Best].toString())) / 1000.0f;
        result.date = entry.values[Date].toString();
        results.append(result);
    }
    return results;
}

} // namespace zarvic::core
