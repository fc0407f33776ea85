#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace zarvic::core {

class TestingProcess;

// The attempt log: ATTEMPTS.log beside the result history, one line per finished attempt,
// appended under the history's lock when the attempt is recorded and never rewritten. Each line
// is a compact JSON object in UTF-8 with the members test, course (ids; 0 for none), oid, name
// (of the test or course), package (the package's title), started (ISO 8601, UTC, with
// milliseconds), duration (whole seconds), rate (percent), passed, timedOut, answered and
// questions.
struct AttemptRecord
{
    int testId = 0;
    int courseId = 0;
    QString code; // the test's or course's OID
    QString name;
    QString package;
    QDateTime started; // UTC
    int duration = 0;
    double rate = 0.0;
    bool passed = false;
    bool timedOut = false;
    int answered = 0;
    int questions = 0;

    // The record of a stopped attempt of `process` from the package titled `package`.
    static AttemptRecord of(const TestingProcess& process, const QString& package);
    QByteArray line() const; // without the line feed
    // False for a line that is not a record (a line cut short by a crash, a damaged one).
    static bool parse(const QByteArray& line, AttemptRecord& record);
};

// The log file's path.
QString attemptLogFileName();
// Appends the record's line and makes it durable. False with `error` set to the reason.
bool appendAttempt(const AttemptRecord& record, QString* error);
// Every record of the log in order; lines that are not records are skipped and counted in
// `skipped`. Throws ZarvicError when the file is there and cannot be read.
QList<AttemptRecord> loadAttemptLog(int* skipped = nullptr);

} // namespace zarvic::core
