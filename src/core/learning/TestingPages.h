#pragma once

#include "core/package/ContentTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zarvic::core {

class TestingProcess;
class Content;

// The question page of the current step (template TPROGRESS): the question's wording and its
// answer options as radio buttons named CHOICE with the option numbers as values, the chosen
// one checked. On a step already answered the options are disabled under a note that the
// answer cannot be changed.
QString buildQuestionPage(TestingProcess& process);

// The time line of the testing window: "н/д" when the attempt is not running, else the time
// passed (without a limit) or left.
QString testingTimeText(const TestingProcess& process, int timeLimit, double now);

// One row of the results table: a group (bold, no value) or a value row under the last group.
struct ResultRow
{
    QString caption;
    QString value;
    bool group = false;
    unsigned color = 0; // 0xRRGGBB; 0 is the default text colour
};
QList<ResultRow> buildResults(const TestingProcess& process);

// One row of the analysis by theme. A theme without answered questions has no rating.
struct AnalysisRow
{
    QString caption;
    int rating = 0;
    int count = 0;
    GradeType grade = gtNone;
    bool rated = false;
};
// Rows sorted by rating, highest first; themes without a rating last.
QList<AnalysisRow> buildAnalysis(const TestingProcess& process);

// The certificate request: the learner's data in the order LNAME, FNAME, PNAME, PHONE, CITY,
// POSTALCODE, ADDR.
struct CertificateFields
{
    QString lastName, firstName, patronymic, phone, city, postalCode, address;
    bool complete() const;
};
// "NAME=value" lines of the key data (names with empty values left out).
QStringList certificateKeyData(const CertificateFields& fields, const TestingProcess& process);
// The key data enciphered with the certificate key, trimmed.
QString certificateKey(const CertificateFields& fields, const TestingProcess& process);
// The mail body for a given key.
QString certificateBody(const CertificateFields& fields, const TestingProcess& process,
                        const QString& key);
QString certificateSubject();

// The test card (template TESTCARD): `maxQuestions` of the process's questions, in test order
// unless `randomOrder`. `progress` gets the percentage done before each row and returns false
// to stop, which ends the card with EBreakSignaledException.
QString buildTestCard(TestingProcess& process, int maxQuestions, bool randomOrder,
                      const std::function<bool(int percent)>& progress = {});

} // namespace zarvic::core
