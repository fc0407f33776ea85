/*
 * Keeps the log of finished attempts, one compact JSON object per line in ATTEMPTS.log under the
 * local data folder. AttemptRecord::of summarises a TestingProcess, line() serialises it,
 * appendAttempt() adds it durably with O_APPEND and fdatasync, and loadAttemptLog() reads every
 * line back through AttemptRecord::parse, counting the lines it rejects.
 */
#include "core/learning/AttemptLog.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TestingProcess.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("AttemptLog", text);
}
} // namespace

AttemptRecord AttemptRecord::of(const TestingProcess& process, const QString& package)
{
    AttemptRecord r;
    // The one id goes to testId or courseId according to isTest; parse() later rejects a line
    // where both or neither are zero.
    r.testId = process.isTest ? process.courseId() : 0;
    r.courseId = process.isTest ? 0 : process.courseId();
    r.code = process.courseCode();
    r.name = process.courseName();
    r.package = package;
    r.started = daysToDateTime(process.started).toUTC();
    r.duration = process.duration;
    r.rate = double(process.rate);
    r.passed = process.passed();
    r.timedOut = process.status() == psTimedOut;
    r.questions = process.stepCount();
    // answered counts the steps whose status is ssCompleted, so it never exceeds questions, which
    // parse() requires.
    for (int i = 0; i < process.stepCount(); ++i)
        r.answered += process.stepAt(i)->status == ssCompleted ? 1 : 0;
    return r;
}

QByteArray AttemptRecord::line() const
{
    // started is written in UTC with milliseconds, the form parse() reads back.
    const QJsonObject o{{QStringLiteral("test"), testId},
                        {QStringLiteral("course"), courseId},
                        {QStringLiteral("oid"), code},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("package"), package},
                        {QStringLiteral("started"), started.toUTC().toString(Qt::ISODateWithMs)},
                        {QStringLiteral("duration"), duration},
                        {QStringLiteral("rate"), rate},
                        {QStringLiteral("passed"), passed},
                        {QStringLiteral("timedOut"), timedOut},
                        {QStringLiteral("answered"), answered},
                        {QStringLiteral("questions"), questions}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool AttemptRecord::parse(const QByteArray& line, AttemptRecord& record)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Missing members read as -1e300 and fail isDouble as well as the lower bound; the range is
    // checked before the cast to qint64, and a fraction such as 2.5 fails the comparison with its
    // truncation.
    const auto integer = [&](const char* name, int low, int& value) {
        const QJsonValue v = o.value(QLatin1String(name));
        const double d = v.toDouble(-1e300);
        if (!v.isDouble() || d < low || d > 2147483647.0 || d != double(qint64(d)))
            return false;
        value = int(d);
        return true;
    };
    AttemptRecord r;
    const QJsonValue rate = o.value(QLatin1String("rate"));
    // test and course accept values down to -2147483647; duration, answered and questions must be
    // non-negative; rate must lie in 0..100, and both flags must be JSON booleans.
    if (!integer("test", -2147483647, r.testId) || !integer("course", -2147483647, r.courseId) ||
        !integer("duration", 0, r.duration) || !integer("answered", 0, r.answered) ||
        !integer("questions", 0, r.questions) || !rate.isDouble() || rate.toDouble() < 0 ||
        rate.toDouble() > 100 || !o.value(QLatin1String("passed")).isBool() ||
        !o.value(QLatin1String("timedOut")).isBool())
        return false;
    r.rate = rate.toDouble();
    r.passed = o.value(QLatin1String("passed")).toBool();
    r.timedOut = o.value(QLatin1String("timedOut")).toBool();
    r.code = o.value(QLatin1String("oid")).toString();
    r.name = o.value(QLatin1String("name")).toString();
    r.package = o.value(QLatin1String("package")).toString();
    r.started =
        QDateTime::fromString(o.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
    // The start must parse as an ISO date-time, answered may not exceed questions, and exactly one
    // of test and course is nonzero: test 5 with course 0 passes, while 0 and 0 fails.
    if (!r.started.isValid() || r.answered > r.questions || (r.testId == 0) == (r.courseId == 0))
        return false;
    r.started = r.started.toUTC();
    // record is written only once everything has passed, so a rejected line leaves it unchanged.
    record = r;
    return true;
}

QString attemptLogFileName()
{
    return localDataFolder() + QStringLiteral("ATTEMPTS.log");
}

bool appendAttempt(const AttemptRecord& record, QString* error)
{
    const QString path = attemptLogFileName();
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = tr("не удалось дописать журнал попыток %1: %2").arg(path, reason);
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    // O_APPEND puts every write at the end of the file even if another process appends meanwhile;
    // a new log is created with mode 0600.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A line cut short by a crash before this one is ended first, so this one stands alone.
    QByteArray bytes = record.line() + '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
        char last = '\n';
        // If the last byte cannot be read, last stays a newline and nothing is prepended.
        if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return fail(reason);
        }
        done += n;
    }
    const bool synced = ::fdatasync(fd) == 0;
    // errno is captured before close, which could overwrite it.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return synced ? true : fail(reason);
}

QList<AttemptRecord> loadAttemptLog(int* skipped)
{
    if (skipped)
        *skipped = 0;
    QFile file(attemptLogFileName());
    // A missing log is simply empty; only a log that exists but cannot be opened throws.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось прочитать журнал попыток %1: %2")
                              .arg(file.fileName(), file.errorString()));
    QList<AttemptRecord> records;
    while (!file.atEnd()) {
        // trimmed() drops the line end, including a CR, and surrounding spaces; blank lines are
        // neither records nor counted as skipped.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        AttemptRecord record;
        if (AttemptRecord::parse(line, record))
            records.append(record);
        else if (skipped)
            ++*skipped;
    }
    return records;
}

} // namespace zarvic::core
