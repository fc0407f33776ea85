#pragma once

#include <QString>
#include <QStringList>

namespace zarvic::core {

class TrainingProcess;

// Where a learner was in each course: PROGRESS.dat beside the result history, an INI file with
// one section per course ("C<course id>") holding the course's OID, the key of the last step
// shown (STEP), the keys of the steps shown so far (PASSED) and the keys of all the course's
// steps in their order when it was written (ORDER), so a package whose course has changed
// resumes at the nearest step that still exists. A step's key is its type, section, title and
// its occurrence among steps of the same three, so it names the same step in a later version
// of the package. Every write replaces the file atomically under a lock.

// The progress file's path.
QString courseProgressFileName();

// The key of step `index` of `process`.
QString courseStepKey(const TrainingProcess& process, int index);

// Records the current step of `process` and every step shown (status completed). Throws
// ZarvicError with the reason when the file cannot be written; the file stays as it was.
void saveCourseProgress(const TrainingProcess& process);

struct CourseResumePoint
{
    // The step to continue with (zero-based); -1 when nothing is stored or nothing of it is left.
    int step = -1;
    // The stored step is gone from the course and `step` is the nearest one that is left.
    bool moved = false;
};
// Marks the steps of `process` shown in an earlier run as shown (completed) and returns where
// to continue. An entry of another course with the same id (another OID) counts as nothing
// stored; a file that cannot be read too.
CourseResumePoint loadCourseProgress(TrainingProcess& process);

} // namespace zarvic::core
