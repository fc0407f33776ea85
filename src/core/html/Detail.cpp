#include "core/html/Detail.h"

#include "core/html/BasicReportExpert.h"

Detail::Detail(BasicReportExpert* report, const QString& shortName, const QString& fullName,
               QStringList segments, QStringList fields)
    : fShortName(shortName), fFullName(fullName), fSegments(std::move(segments)),
      fFields(std::move(fields)), fReport(report)
{
}

void Detail::process()
{
    QString result = fSegments.value(0);
    for (qsizetype i = 0; i < fFields.size(); ++i) {
        result += fReport->fieldValue(fFields[i]);
        result += fSegments.value(i + 1);
    }
    fResult = result;
}

QString Detail::text()
{
    process();
    return fResult;
}
