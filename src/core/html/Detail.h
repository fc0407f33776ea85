#pragma once

#include <QString>
#include <QStringList>

namespace zarvic::core {

class BasicReportExpert;

// One detail (named part) of a loaded template: its text cut at the placeholders, and the
// placeholders' expressions in order. Rendered afresh on every read of text().
class Detail
{
public:
    Detail(BasicReportExpert* report, const QString& shortName, const QString& fullName,
           QStringList segments, QStringList fields);

    // Renders with the bindings as they are now and returns the result.
    QString text();
    const QString& shortName() const { return m_shortName; }
    const QString& fullName() const { return m_fullName; }
    void process();

private:
    QString m_shortName;
    QString m_fullName;
    QStringList m_segments; // the text around the slots: one more than m_fields
    QString m_result;
    QStringList m_fields;
    BasicReportExpert* m_report;
};

} // namespace zarvic::core
