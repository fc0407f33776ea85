/*
 * Keeps per-test, per-course results in the INI-style file RESULTS.dat in the local data folder,
 * under the RESULTS section with the keys T<test>C<course>-COUNT, -BEST and -DATE. IniLines holds
 * the file as a list of lines: it looks keys up without regard to letter case, edits or inserts
 * lines in place, and writes the lines back in UTF-8 with CR LF. SaveTestResult does its read,
 * change and write while holding a lock file, and writes through QSaveFile. The load functions
 * read the file without taking that lock.
 */
#include "TestResults.h"

#include "content/Variants.h"
#include "content/ZarvicError.h"
#include "text/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("RESULTS");

QString stem(int testId, int courseId)
{
    // For example, test 7 of course 3 gives the prefix "T7C3".
    return QStringLiteral("T%1C%2").arg(testId).arg(courseId);
}

// The INI text as lines, with lookups of keys in one section (names ignore letter case, as the
// profile functions of the format's home platform do).
class IniLines
{
public:
    explicit IniLines(const QByteArray& bytes)
    {
        QString text = QString::fromUtf8(bytes);
        // Only one leading byte-order mark is removed, so the first section header can be
        // recognised.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        m_lines = text.split(breaks);
        // The empty piece that follows a final line break is dropped; otherwise bytes() would add
        // one blank line on every save.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    // [begin, end) of the section's lines after its header; begin = -1 when absent.
    std::pair<int, int> section(const QString& name) const
    {
        int begin = -1;
        for (int i = 0; i < m_lines.size(); ++i) {
            const QString t = m_lines[i].trimmed();
            // The first header that comes after the matching one ends the section, so only the
            // first section with a given name is ever searched or extended.
            if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
                if (begin >= 0)
                    return {begin, i};
                if (t.mid(1, t.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    begin = i + 1;
            }
        }
        return {begin, int(m_lines.size())};
    }

    int find(const QString& sectionName, const QString& key) const
    {
        const auto [begin, end] = section(sectionName);
        // When the section is absent, begin is -1 and the loop does not run.
        for (int i = begin; begin >= 0 && i < end; ++i) {
            const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
            // eq > 0 skips lines that start with '='; the first matching line wins when a key is
            // repeated.
            if (eq > 0 && m_lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    QString value(const QString& sectionName, const QString& key) const
    {
        const int i = find(sectionName, key);
        return i < 0 ? QString() : m_lines[i].mid(m_lines[i].indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    void set(const QString& sectionName, const QString& key, const QString& value)
    {
        // The key is written exactly as passed, replacing the whole existing line, including its
        // original spelling and spacing.
        const QString line = key + QLatin1Char('=') + value;
        const int i = find(sectionName, key);
        if (i >= 0) {
            m_lines[i] = line;
            return;
        }
        auto [begin, end] = section(sectionName);
        // A missing section is appended at the end of the file, with its header followed by this
        // one line.
        if (begin < 0) {
            m_lines.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
            m_lines.append(line);
            return;
        }
        // The new line goes before the section's trailing blank lines, so the gap before the next
        // header is kept.
        while (end > begin && m_lines[end - 1].trimmed().isEmpty())
            --end;
        m_lines.insert(end, line);
    }

    QStringList keys(const QString& sectionName) const
    {
        QStringList result;
        const auto [begin, end] = section(sectionName);
        for (int i = begin; begin >= 0 && i < end; ++i) {
            const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
            if (eq > 0)
                result.append(m_lines[i].left(eq).trimmed());
        }
        return result;
    }

    QByteArray bytes() const
    {
        QString text;
        for (const QString& line : m_lines)
            text += line + QLatin1String("\r\n");
        return text.toUtf8();
    }

private:
    QStringList m_lines;
};

int toInt(const QString& text)
{
    return Variants::toInt(QVariant(text));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tr(const char* text)
{
    return QCoreApplication::translate("TestResults", text);
}
} // namespace

QString ResultsFileName()
{
    return LocalDataFolder() + QStringLiteral("RESULTS.dat");
}

void SaveTestResult(int testId, int courseId, float rate)
{
    const QString path = ResultsFileName();
    const QString folder = QFileInfo(path).absolutePath();
    // The folder must exist before the lock file can be created inside it.
    if (!QDir().mkpath(folder))
        throw ZarvicError(tr("Не удалось сохранить результат тестирования: нет доступа к папке %1").arg(folder));
    QLockFile lock(path + QStringLiteral(".lock"));
    // A lock file older than 30 s counts as stale; tryLock waits up to 20 s before the save fails
    // as busy.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(20000))
        throw ZarvicError(tr("Не удалось сохранить результат тестирования: файл %1 занят другой программой").arg(path));

    // The file is read only after the lock is taken, so a save running at the same time cannot
    // lose an increment of COUNT; a missing file reads as empty.
    IniLines ini(readFile(path));
    const QString s = stem(testId, courseId);
    const int n = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
    const int b = toInt(ini.value(kSection, s + QStringLiteral("-BEST")));
    // BEST stores the rate × 1000, rounded half to even, so 0.8756 is stored as 876. The first
    // save always records BEST and DATE; after that only a strictly higher rate replaces them, so
    // DATE is always the date of the best result.
    if (n == 0 || float(b) / 1000.0f < rate) {
        ini.set(kSection, s + QStringLiteral("-BEST"), QString::number(Variants::roundHalfEven(double(rate) * 1000.0)));
        ini.set(kSection, s + QStringLiteral("-DATE"), ShortDate(QDate::currentDate()));
    }
    // COUNT goes up on every save, whether or not the best result changed.
    ini.set(kSection, s + QStringLiteral("-COUNT"), QString::number(n + 1));

    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failed write
    // leaves the previous file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.bytes()) < 0 || !file.commit())
        throw ZarvicError(tr("Не удалось сохранить результат тестирования в файле %1: %2").arg(path, file.errorString()));
}

TTestResult LoadTestResult(int testId, int courseId)
{
    const IniLines ini(readFile(ResultsFileName()));
    const QString s = stem(testId, courseId);
    TTestResult result;
    result.testId = testId;
    result.courseId = courseId;
    result.count = toInt(ini.value(kSection, s + QStringLiteral("-COUNT")));
    // BEST is turned back into a fraction: 876 becomes 0.876.
    result.best = float(toInt(ini.value(kSection, s + QStringLiteral("-BEST")))) / 1000.0f;
    result.date = ini.value(kSection, s + QStringLiteral("-DATE"));
    return result;
}

QList<TTestResult> LoadAllTestResults()
{
    // The pattern ignores letter case, as IniLines does, and accepts negative ids; each COUNT key
    // yields one entry.
    static const QRegularExpression keyPattern(QStringLiteral("^T(-?\\d+)C(-?\\d+)-COUNT$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const IniLines ini(readFile(ResultsFileName()));
    QList<TTestResult> results;
    for (const QString& key : ini.keys(kSection)) {
        const QRegularExpressionMatch m = keyPattern.match(key);
        if (m.hasMatch())
            results.append(LoadTestResult(m.captured(1).toInt(), m.captured(2).toInt()));
    }
    return results;
}
