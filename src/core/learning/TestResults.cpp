#include "core/learning/TestResults.h"

#include "core/base/Variants.h"
#include "core/base/ZarvicError.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <limits>

namespace {
const QString kSection = QStringLiteral("RESULTS");

QString stem(int testId, int courseId)
{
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
} // namespace

QString resultsFileName()
{
    return localDataFolder() + QStringLiteral("RESULTS.dat");
}

void saveTestResult(int testId, int courseId, float rate)
{
    const QString path = resultsFileName();
    const QString s = stem(testId, courseId);
    QString error;
    const bool saved = IniFile::update(
        path,
        [&](IniFile& ini) {
            const int n = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
            const int b = toInt(ini.value(kSection, s + QStringLiteral("-BEST")));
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
        &error);
    if (!saved)
        throw ZarvicError(
            tr("Не удалось сохранить результат тестирования в файле %1: %2").arg(path, error));
}

TestResult loadTestResult(int testId, int courseId)
{
    const IniFile ini = IniFile::load(resultsFileName());
    const QString s = stem(testId, courseId);
    TestResult result;
    result.testId = testId;
    result.courseId = courseId;
    result.count = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
    result.best = float(toInt(ini.value(kSection, s + QStringLiteral("-BEST")))) / 1000.0f;
    result.date = ini.value(kSection, s + QStringLiteral("-DATE"));
    return result;
}

QList<TestResult> loadAllTestResults()
{
    static const QRegularExpression keyPattern(QStringLiteral("^T(-?\\d+)C(-?\\d+)-COUNT$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const IniFile ini = IniFile::load(resultsFileName());
    QList<TestResult> results;
    for (const QString& key : ini.keys(kSection)) {
        const QRegularExpressionMatch m = keyPattern.match(key);
        if (m.hasMatch())
            results.append(loadTestResult(m.captured(1).toInt(), m.captured(2).toInt()));
    }
    return results;
}
