/*
 * Saves and restores a learner's place in a course as one INI section per course in the progress
 * file. Every step of a TrainingProcess gets a key from allKeys. Saving writes the current step's
 * key, the keys of completed steps and the full key order. Loading rebuilds the keys for the
 * present process, maps them to indices and marks matched passed steps completed. It then resolves
 * the resume step, falling back to the nearest surviving neighbour in the stored order. Both
 * directions must build keys identically, since only the key strings link a stored step to a step
 * of the current package.
 */
#include "core/learning/CourseProgress.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TrainingProcess.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QUrl>

namespace zarvic::core {

namespace {
QString section(const TrainingProcess& process)
{
    // Course 12 gives "C12"; two courses sharing an id share a section, which is why loading also
    // compares the OID.
    return QStringLiteral("C%1").arg(process.courseId());
}

QString tr(const char* text)
{
    return QCoreApplication::translate("CourseProgress", text);
}

QStringList allKeys(const TrainingProcess& process)
{
    QStringList keys;
    QHash<QString, int> seen;
    for (int i = 0; i < process.stepCount(); ++i) {
        const ProcessStep* step = process.stepAt(i);
        // The title is percent-encoded so a key never contains a blank, because PASSED and ORDER
        // join keys with blanks and splitKeys splits on them.
        const QString base = stepTypeName(step->stepType) + QLatin1Char('/') +
                             QString::number(step->sectionId) + QLatin1Char('/') +
                             QString::fromLatin1(QUrl::toPercentEncoding(step->title));
        // seen[base]++ numbers repeats in step order: two slides titled alike in the same section
        // get ".../0" and ".../1".
        keys.append(base + QLatin1Char('/') + QString::number(seen[base]++));
    }
    return keys;
}

QStringList splitKeys(const QString& value)
{
    // SkipEmptyParts makes an empty value yield no keys rather than one empty key.
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

QString courseProgressFileName()
{
    return localDataFolder() + QStringLiteral("PROGRESS.dat");
}

QString courseStepKey(const TrainingProcess& process, int index)
{
    // QStringList::value gives an empty string for an index out of range, including -1.
    return allKeys(process).value(index);
}

void saveCourseProgress(const TrainingProcess& process)
{
    const QStringList keys = allKeys(process);
    QStringList passed;
    for (int i = 0; i < process.stepCount(); ++i)
        if (process.stepAt(i)->status == ssCompleted)
            passed.append(keys[i]);
    const QString path = courseProgressFileName();
    const QString name = section(process);
    QString error;
    const bool saved = IniFile::update(
        path,
        [&](IniFile& ini) {
            ini.setValue(name, QStringLiteral("OID"), process.courseCode());
            // With no current step the position is -1, so STEP is written empty; loading then
            // finds neither that key nor it in ORDER and returns step -1.
            ini.setValue(name, QStringLiteral("STEP"), keys.value(process.position()));
            ini.setValue(name, QStringLiteral("PASSED"), passed.join(QLatin1Char(' ')));
            ini.setValue(name, QStringLiteral("ORDER"), keys.join(QLatin1Char(' ')));
            ini.setValue(name, QStringLiteral("DATE"),
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        },
        &error);
    if (!saved)
        throw ZarvicError(tr("Не удалось сохранить место в курсе в файле %1: %2").arg(path, error));
}

CourseResumePoint loadCourseProgress(TrainingProcess& process)
{
    CourseResumePoint point;
    IniFile ini;
    if (!IniFile::read(courseProgressFileName(), ini))
        return point;
    const QString name = section(process);
    // A section without STEP, or one written for another OID, is treated as nothing stored.
    if (!ini.contains(name, QStringLiteral("STEP")) ||
        ini.value(name, QStringLiteral("OID")) != process.courseCode())
        return point;
    const QStringList keys = allKeys(process);
    QHash<QString, int> indexOf;
    for (int i = 0; i < keys.size(); ++i)
        indexOf.insert(keys[i], i);
    // Passed keys of removed steps are ignored; completion marks are applied before the resume
    // step is resolved, so they hold even when the result is moved or -1.
    for (const QString& key : splitKeys(ini.value(name, QStringLiteral("PASSED"))))
        if (const auto it = indexOf.constFind(key); it != indexOf.cend())
            process.stepAt(*it)->status = ssCompleted;

    const QString stored = ini.value(name, QStringLiteral("STEP"));
    if (const auto it = indexOf.constFind(stored); it != indexOf.cend()) {
        point.step = *it;
        return point;
    }
    // The step is gone: the nearest step of the old order that is left, an earlier one first
    // at equal distance (nothing the learner has not seen is passed over).
    const QStringList order = splitKeys(ini.value(name, QStringLiteral("ORDER")));
    const qsizetype at = order.indexOf(stored);
    if (at < 0)
        return point;
    // The search widens one position at a time, checking at-distance before at+distance. Stored
    // order A B C D with C stored: B is tried first, then D.
    for (qsizetype distance = 1; distance < order.size(); ++distance) {
        for (const qsizetype i : {at - distance, at + distance}) {
            if (i < 0 || i >= order.size())
                continue;
            if (const auto it = indexOf.constFind(order[i]); it != indexOf.cend()) {
                point.step = *it;
                point.moved = true;
                return point;
            }
        }
    }
    // No step of the old order is left, so step stays -1.
    return point;
}

} // namespace zarvic::core
