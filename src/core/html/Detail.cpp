/*
 * Renders one template detail: its text segments alternate with the fieldValue of each placeholder
 * expression, evaluated against the bindings as they are now.
 */
#include "core/html/Detail.h"

#include "core/html/BasicReportExpert.h"

namespace zarvic::core {

Detail::Detail(BasicReportExpert* report, const QString& shortName, const QString& fullName,
               QStringList segments, QStringList fields)
    : m_shortName(shortName), m_fullName(fullName), m_segments(std::move(segments)),
      m_fields(std::move(fields)), m_report(report)
{
}

void Detail::process()
{
    QString result = m_segments.value(0);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        // fieldValue can render other details in turn, within the nesting, evaluation and output
        // limits BasicReportExpert sets.
        result += m_report->fieldValue(m_fields[i]);
        result += m_segments.value(i + 1);
    }
    m_result = result;
}

QString Detail::text()
{
    process();
    return m_result;
}

} // namespace zarvic::core
