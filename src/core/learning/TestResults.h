#pragma once

#include <QList>
#include <QString>

namespace zarvic::core {

struct AttemptRecord;

// The result history: RESULTS.dat in the user's local data folder, an INI file with the section
// [RESULTS] and per test the keys T<test>C<course>-COUNT, -BEST (best rate x 1000) and -DATE
// (the day of the best attempt, short date). A catalogue test is T<id>C0, a course's final test
// T0C<id>.

struct TestResult
{
    int testId = 0;
    int courseId = 0;
    int count = 0;
    float best = 0.0f; // percent
    QString date;
};

// The history file's path.
QString resultsFileName();

// Records one finished attempt with its rate in percent. The read-modify-write holds a lock on
// the file and replaces it atomically, so concurrent saves lose no count and a crash leaves the
// old or the new file. Throws ZarvicError with the reason, leaving whatever is at the path as it
// was, when the file cannot be written, and also when it is there and cannot be read (its
// history would be lost), is a symbolic link (live or dangling), a folder or a special file.
// With `attempt`, its line is appended to the attempt log under the same lock first; when only
// the log cannot be written, the history is recorded and then ZarvicError says why.
void saveTestResult(int testId, int courseId, float rate, const AttemptRecord* attempt = nullptr);
// count 0, best 0 and an empty date when nothing is recorded, or when the file cannot be read.
TestResult loadTestResult(int testId, int courseId);
// Every entry of the file, in the file's order, read in one pass (linear in the file's size).
// Throws ZarvicError with the reason when the file is there and cannot be read; none is missing.
QList<TestResult> loadAllTestResults();

} // namespace zarvic::core
