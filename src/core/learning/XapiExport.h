#pragma once

#include "core/learning/AttemptLog.h"
#include "core/learning/TestResults.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <functional>

namespace zarvic::core {

// The learner as an xAPI actor: an account on the organisation's home page named by an id of
// this installation (random, kept in the program's settings), and the learner's name from the
// personal data of the certificate request when the learner has entered them.
struct XapiLearner
{
    QString name;     // "Фамилия Имя Отчество", or empty
    QString homePage; // an absolute http(s) address
    QString account;  // the installation's learner id
};

// The learner of this installation: the home page from [xAPI] HomePage of the settings file
// (the publisher's site when not set), the id from [xAPI] Learner (made and stored on first
// use), and `name` or, when that is empty, the name the result view stored. Throws ZarvicError
// when a new id cannot be stored.
XapiLearner xapiLearner(const QString& name = QString());

// The OID and name of a test or course of the loaded content, for history entries recorded
// before the attempt log; false when unknown.
using XapiLookup = std::function<bool(int testId, int courseId, QString& code, QString& name)>;

// xAPI 1.0.3 statements: one per logged attempt (verb passed or failed, score, success,
// completion, duration, the attempt's end as timestamp) and one per history entry with more
// attempts than the log holds (verb completed with its best rate, on the day of the best).
// Only statements of `since` or later when `since` is valid. Statement ids are name-based
// UUIDs of what they state, so exporting twice gives the same ids.
QJsonArray xapiStatements(const QList<AttemptRecord>& log, const QList<TestResult>& history,
                          const XapiLearner& learner, const QDateTime& since = QDateTime(),
                          const XapiLookup& lookup = {});
// The statements of the history and the attempt log on disk, as a JSON array in UTF-8.
// Throws ZarvicError when a file cannot be read.
QByteArray xapiExport(const XapiLearner& learner, const QDateTime& since = QDateTime(),
                      const XapiLookup& lookup = {});

// An ISO 8601 duration of whole seconds ("PT1H1M5S", "PT0S").
QString isoDuration(qint64 seconds);
// The result history as CSV: test,course,count,best,date.
QByteArray resultsCsv(const QList<TestResult>& results);

} // namespace zarvic::core
