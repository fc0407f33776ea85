#pragma once

#include <QString>
#include <QStringList>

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
    const QString& shortName() const { return fShortName; }
    const QString& fullName() const { return fFullName; }
    void process();

private:
    QString fShortName;
    QString fFullName;
    QStringList fSegments; // the text around the slots: one more than fFields
    QString fResult;
    QStringList fFields;
    BasicReportExpert* fReport;
};
