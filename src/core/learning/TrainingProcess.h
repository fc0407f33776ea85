#pragma once

#include "core/learning/Process.h"

#include <QList>
#include <QPair>
#include <QString>

namespace zarvic::core {

class Content;
class LiveTree;

// The steps of one course: its introduction, then per theme its introduction, questions, list
// of acts and conclusion, then the final test when the content examines by test or course.
// Sections are the course's themes (id -1 is the introduction, id -2 the final test).
class TrainingProcess : public Process
{
public:
    // `courseId` must name a course of `global`.
    TrainingProcess(Content& global, int courseId);

    // Appends the section unless one with this id exists.
    void addSection(int id, const QString& name);
    int sectionCount() const { return int(m_sections.size()); }
    // -1 / empty text when the index is out of range.
    int sectionId(int index) const;
    QString sectionName(int index) const;
    // The name of the first section with this id; empty when none.
    QString sectionNameById(int id) const;
    // The section name of the current step, or its title when the step has no section.
    // There must be a current step.
    QString currentSection() const;

    const QString& courseName() const { return m_courseName; }
    const QString& courseCode() const { return m_courseCode; }
    int courseId() const { return m_courseID; }
    Content& content() const { return m_global; }

protected:
    // For derived processes that build their own steps.
    TrainingProcess(Content& global, int id, bool);
    // Adds a step with its texts stored by the content rules.
    ProcessStep* addTextStep(int section, StepType type, const QString& title,
                             const QString& content, const QString& hint = QString(),
                             const QString& addon = QString(), const QString& solution = QString());

    QList<QPair<QString, int>> m_sections;
    QString m_courseName;
    QString m_courseCode;
    int m_courseID = 0;
    Content& m_global;
};

// A step text made ready for a page: image references point into the images folder (the
// extracted file's own letter case is found), file links open outside the program.
QString prepareStepHtml(const QString& text, const QString& imagesDir);
// Every src="file:..." reference to an image of the package ("_IMG_" in its path) pointed at the
// extracted file; other references stay. With `bareImgScheme`, "file:_IMG_" counts as
// "file://_IMG_".
QString rewriteImageSources(const QString& html, const QString& imagesDir, bool bareImgScheme);

// The page of the current step (which becomes completed), from the template CPROGRESS.
QString buildStepPage(TrainingProcess& process);
// The solution page of the current step; the step's status is left as it is.
QString buildSolutionPage(TrainingProcess& process);

// The title of the program, as windows and pages show it.
QString applicationTitle();

} // namespace zarvic::core
