/*
 * Renders a TDetail: its text segments alternate with the report's FieldValue of each field
 * expression, and the last rendering is kept in fResult.
 */
#include "core/html/TDetail.h"

#include "core/html/TBasicReportExpert.h"

TDetail::TDetail(TBasicReportExpert* report, const QString& shortName, const QString& fullName,
                 QStringList segments, QStringList fields)
    : fShortName(shortName), fFullName(fullName), fSegments(std::move(segments)),
      fFields(std::move(fields)), fReport(report)
{
}

void TDetail::Process()
{
    // value() gives an empty string past the list's end.
    QString result = fSegments.value(0);
    for (qsizetype i = 0; i < fFields.size(); ++i) {
        result += fReport->FieldValue(fFields[i]);
        result += fSegments.value(i + 1);
    }
    fResult = result;
}

QString TDetail::Text()
{
    Process();
    return fResult;
}
