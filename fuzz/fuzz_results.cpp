// The result history: the input is the file RESULTS.dat as found on disk (any bytes). It is
// read as an INI text and through the history functions; then one attempt is recorded on the
// first entry found, which must raise that entry's count by exactly one and leave the other
// entries as they were.
#include "FuzzSupport.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TestResults.h"
#include "core/text/IniFile.h"

#include <QFile>
#include <limits>

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);

    IniFile ini(bytes);
    const QStringList keys = ini.keys(QStringLiteral("RESULTS"));
    for (const QString& key : keys)
        ini.value(QStringLiteral("RESULTS"), key);
    ini.setValue(QStringLiteral("RESULTS"), QStringLiteral("T1C0-COUNT"), QStringLiteral("1"));
    FuzzSupport::check(ini.value(QStringLiteral("results"), QStringLiteral("t1c0-count")) ==
                           QLatin1String("1"),
                       "a value set is not read back");
    IniFile again(ini.bytes());
    FuzzSupport::check(again.value(QStringLiteral("RESULTS"), QStringLiteral("T1C0-COUNT")) ==
                           QLatin1String("1"),
                       "a value written is not read back");

    {
        QFile file(resultsFileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            FuzzSupport::fail("cannot write the history file");
    }
    const QList<TestResult> all = loadAllTestResults();
    const int testId = all.isEmpty() ? 7 : all.first().testId;
    const int courseId = all.isEmpty() ? 0 : all.first().courseId;
    const TestResult before = loadTestResult(testId, courseId);
    try {
        saveTestResult(testId, courseId, 42.5f);
    } catch (const ZarvicError&) {
        FuzzSupport::fail("an attempt could not be recorded");
    }
    const TestResult after = loadTestResult(testId, courseId);
    if (before.count < std::numeric_limits<int>::max())
        FuzzSupport::check(after.count == before.count + 1, "the count did not rise by one");
    else
        FuzzSupport::check(after.count == before.count, "the largest count moved");
    FuzzSupport::check(after.best >= std::min(before.best, 42.5f) || before.count == 0,
                       "the best result went down");
    const QList<TestResult> allAfter = loadAllTestResults();
    for (const TestResult& r : all) {
        if (r.testId == testId && r.courseId == courseId)
            continue;
        const TestResult now = loadTestResult(r.testId, r.courseId);
        FuzzSupport::check(now.count == r.count && now.best == r.best && now.date == r.date,
                           "another entry changed");
    }
    QFile::remove(resultsFileName());
    return 0;
}
