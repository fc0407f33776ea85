/*
 * Builds a course's training walk-through as one flat list of steps grouped into sections, and
 * renders its step and solution pages. The course constructor reads the course tree: an optional
 * intro in section -1, then for each theme its intro, questions, acts and outro, and a closing
 * testing step in section -2 when the exam method calls for one. The page functions bind the
 * current step into the CPROGRESS template, passing its HTML through prepareStepHtml. That
 * rewrites image sources into file URLs under the images folder, matching the letter case of files
 * on disk. TestingProcess reuses the section and step lists through the constructor that builds no
 * steps.
 */
#include "core/learning/TrainingProcess.h"

#include "core/html/BasicReportExpert.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TrainingProcess", text);
}
} // namespace

// Translated in the shared "Application" context, so every window uses the same title.
QString applicationTitle()
{
    return QCoreApplication::translate("Application", "Zarvic - оффлайн");
}

// The unnamed bool only selects this overload: no steps or sections are built.
TrainingProcess::TrainingProcess(Content& global, int id, bool) : m_courseID(id), m_global(global)
{
}

TrainingProcess::TrainingProcess(Content& global, int courseId)
    : m_courseID(courseId), m_global(global)
{
    const std::unique_ptr<LiveTree> tree = global.getCourse(courseId);
    LiveTreeNode* course = tree->find(tagItem, courseId);
    // A course id missing from the tree leaves a process with no name, no sections and no steps.
    if (!course)
        return;
    m_courseName = course->text();
    m_courseCode = course->data().asString(QStringLiteral("OID"));
    const QString intro = course->data().asString(QStringLiteral("INTRO"));
    if (!intro.isEmpty())
        addTextStep(-1, stIntro, tr("Вводное слово"), intro);

    for (int i = 0; i < course->childrenCount(); ++i) {
        LiveTreeNode* theme = course->children(i);
        const int id = theme->id().toInt();
        // Every child becomes a section here, even one without intro, questions, acts or outro.
        addSection(id, theme->text());
        if (LiveTreeNode* node = theme->find(tagThemeIntro, id))
            addTextStep(id, stIntro, node->text(), node->data().asString(QStringLiteral("BODY")));
        if (LiveTreeNode* node = theme->find(tagThemeQuestions, id)) {
            for (int k = 0; k < node->childrenCount(); ++k) {
                const LiveTreeNode* q = node->children(k);
                const DataBinding& d = q->data();
                addTextStep(id, stQuestion, q->text(), d.asString(QStringLiteral("SLIDE")),
                            d.asString(QStringLiteral("SLIDE_HINT")),
                            d.asString(QStringLiteral("ACTLIST")),
                            d.asString(QStringLiteral("SOLUTION")));
            }
        }
        if (LiveTreeNode* node = theme->find(tagThemeActs, id))
            addTextStep(id, stProps, node->text(),
                        node->data().asString(QStringLiteral("ACTLIST")));
        if (LiveTreeNode* node = theme->find(tagThemeOutro, id))
            addTextStep(id, stOutro, node->text(), node->data().asString(QStringLiteral("BODY")));
    }
    // The testing step carries no content; buildStepPage fills its page from the testing
    // conditions and the course tree.
    if (global.examMethod == etTest || global.examMethod == etCourse) {
        addSection(-2, tr("Тестирование"));
        addTextStep(-2, stTesting, tr("Тестирование по курсу"), QString());
    }
}

ProcessStep* TrainingProcess::addTextStep(int section, StepType type, const QString& title,
                                          const QString& content, const QString& hint,
                                          const QString& addon, const QString& solution)
{
    ProcessStep* step = addStep();
    step->sectionId = section;
    step->stepType = type;
    step->title = title;
    // Content and solution are converted from text to HTML, while hint and addon are stored as
    // given.
    step->content = textToHtml(content);
    step->hint = hint;
    step->addon = addon;
    // A solution with no visible text once reduced to a line is left unset.
    if (!htmlToLine(solution).isEmpty())
        step->solution = textToHtml(solution);
    return step;
}

void TrainingProcess::addSection(int id, const QString& name)
{
    // A repeated id is ignored, so the first name wins and sections keep the order of their first
    // addition.
    for (const auto& section : std::as_const(m_sections)) {
        if (section.second == id)
            return;
    }
    m_sections.append({name, id});
}

int TrainingProcess::sectionId(int index) const
{
    // An index out of range gives -1; sectionName gives an empty name for the same case.
    return index >= 0 && index < m_sections.size() ? m_sections[index].second : -1;
}

QString TrainingProcess::sectionName(int index) const
{
    return index >= 0 && index < m_sections.size() ? m_sections[index].first : QString();
}

QString TrainingProcess::sectionNameById(int id) const
{
    for (const auto& section : m_sections) {
        if (section.second == id)
            return section.first;
    }
    return QString();
}

QString TrainingProcess::currentSection() const
{
    if (!m_currentStep)
        return QString();
    for (const auto& section : m_sections) {
        if (section.second == m_currentStep->sectionId)
            return section.first;
    }
    // A step whose section id matches no section reports its own title instead.
    return m_currentStep->title;
}

// --- pages ----------------------------------------------------------------------------------

namespace {
// The relative path with each component in the letter case of the file on disk, where one
// matches ignoring case ("image/x.GIF" finds "Image/x.gif"); unmatched components stay.
QString resolveCase(const QString& base, const QString& relative)
{
    QString current = base;
    QStringList resolved;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        QString name = part;
        // Empty, "." and ".." components and those that exist as written are kept. Only a missing
        // one triggers a directory listing, taking the first entry equal ignoring case.
        if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") &&
            !QFileInfo::exists(current + QLatin1Char('/') + part)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    break;
                }
            }
        }
        resolved.append(name);
        // Each next component is looked up in the folder as matched, so deeper levels are also
        // searched in the real folder.
        current += QLatin1Char('/') + name;
    }
    return resolved.join(QLatin1Char('/'));
}

QString fileUrl(const QString& path)
{
    // FullyEncoded percent-encodes characters such as spaces and non-ASCII letters in the path.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}
} // namespace

QString rewriteImageSources(const QString& text, const QString& imagesDir, bool bareImgScheme)
{
    static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression imgMarker(QStringLiteral("_IMG_"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString base = QDir::cleanPath(imagesDir);

    QString result;
    qsizetype from = 0;
    // Only double-quoted src attributes are matched. Text between matches is copied as is, and a
    // src whose URL is not a file URL is copied unchanged.
    auto it = src.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        QString value = m.captured(1);
        if (bareImgScheme)
            value.replace(QLatin1String("file:_IMG_"), QLatin1String("file://_IMG_"),
                          Qt::CaseInsensitive);
        const UrlParts url = splitUrl(value);
        if (url.protocol != QLatin1String("file")) {
            result += m.captured(0);
            continue;
        }
        QString path = url.path;
        if (url.host == QLatin1String("_IMG_"))
            path = QStringLiteral("_IMG_/") + path;
        // The search starts at index 1, so a path that already begins with the marker stays whole.
        // Otherwise everything before a later marker is dropped: C:\Course\_IMG_\pic.GIF becomes
        // _IMG_/pic.GIF, then image/pic.GIF, resolved under the images folder.
        const qsizetype marker = path.indexOf(QLatin1String("_IMG_"), 1);
        if (marker > 0)
            path = path.mid(marker);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path.replace(imgMarker, QStringLiteral("image"));
        result += QStringLiteral("src=\"") +
                  fileUrl(base + QLatin1Char('/') + resolveCase(base, path)) + QLatin1Char('"');
    }
    result += text.mid(from);
    return result;
}

QString prepareStepHtml(const QString& text, const QString& imagesDir)
{
    static const QRegularExpression imgMarker(QStringLiteral("_IMG_"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString base = QDir::cleanPath(imagesDir);
    QString result = rewriteImageSources(text, imagesDir, true);
    // File links in anchors are moved to the localfile scheme. Any marker left in the text,
    // outside src attributes too, becomes the absolute path of the images folder.
    result.replace(QLatin1String("<a href=\"file://"), QLatin1String("<a href=\"localfile://"),
                   Qt::CaseInsensitive);
    result.replace(imgMarker, base + QLatin1Char('/') + resolveCase(base, QStringLiteral("image")));
    return result;
}

namespace {
void bindStep(BasicReportExpert& engine, TrainingProcess& process)
{
    // Dereferences the current step without a check, so callers must return early when there is
    // none, as both page builders do.
    const ProcessStep* step = process.currentStep();
    const QString images = process.content().imagesDir;
    engine.bind(QStringLiteral("_TITLE_"),
                process.courseName() + QLatin1Char('[') + step->title + QLatin1Char(']'));
    engine.bind(QStringLiteral("_APP_"), applicationTitle());
    engine.bind(QStringLiteral("COURSE"), process.courseName());
    engine.bind(QStringLiteral("SECTION"), process.sectionNameById(step->sectionId));
    engine.bind(QStringLiteral("STEP_NO"), process.stepNo());
    engine.bind(QStringLiteral("STEP_COUNT"), process.stepCount());
    engine.bind(QStringLiteral("STEP_TITLE"), step->title);
    engine.bind(QStringLiteral("STEP_SLIDE"), prepareStepHtml(step->content, images));
    engine.bind(QStringLiteral("STEP_HINT"), prepareStepHtml(step->hint, images));
    engine.bind(QStringLiteral("STEP_ADDON"), prepareStepHtml(step->addon, images));
    engine.bind(QStringLiteral("STEP_SOLUTION"), prepareStepHtml(step->solution, images));
}
} // namespace

QString buildStepPage(TrainingProcess& process)
{
    ProcessStep* step = process.currentStep();
    if (!step)
        return QString();
    // Showing a step marks it completed, even one whose type renders no page.
    step->status = ssCompleted;
    BasicReportExpert engine;
    engine.loadTemplateFromResource(QStringLiteral("CPROGRESS"));
    bindStep(engine, process);
    Content& global = process.content();
    switch (step->stepType) {
    case stIntro:
    case stSlide:
    case stOutro:
        engine.beginOutput();
        engine.process(QStringLiteral("BASIC_SLIDE"));
        break;
    case stQuestion:
        engine.beginOutput();
        engine.process(QStringLiteral("SLIDE_QUESTION_HEADER"));
        // The hint part is added only when the training conditions allow hints.
        if (global.trainingConditions.hints)
            engine.process(QStringLiteral("SLIDE_QUESTION_HINT"));
        engine.process(QStringLiteral("SLIDE_QUESTION_FOOTER"));
        break;
    case stProps:
        engine.beginOutput();
        engine.process(QStringLiteral("PROPS_SLIDE"));
        break;
    case stTesting: {
        engine.bind(QStringLiteral("TESTING_TIME_LIMIT"), global.testingConditions.timeLimit);
        engine.bind(QStringLiteral("TESTING_SIZE_LIMIT"), global.testingConditions.questions);
        engine.bind(QStringLiteral("TESTING_ATTEMPTS_LIMIT"), global.testingConditions.attempts);
        QStringList items;
        const std::unique_ptr<LiveTree> tree = global.getCourse(process.courseId());
        // Every child of the course node is listed, whatever its tag.
        if (LiveTreeNode* course = tree->find(tagItem, process.courseId())) {
            for (int i = 0; i < course->childrenCount(); ++i)
                items.append(QStringLiteral("<li>") + course->children(i)->text() +
                             QStringLiteral("</li>"));
        }
        engine.bind(QStringLiteral("TESTING_SECTIONS_LIST"),
                    items.join(QStringLiteral("\r\n")).trimmed());
        engine.beginOutput();
        engine.process(QStringLiteral("TESTING_HEADER"));
        engine.process(QStringLiteral("TESTING_FOOTER"));
        break;
    }
    default:
        // An unknown step type gives an empty page; the step stays marked completed.
        return QString();
    }
    engine.endOutput();
    return engine.reportText();
}

QString buildSolutionPage(TrainingProcess& process)
{
    // Unlike buildStepPage, showing the solution leaves the step's status unchanged.
    if (!process.currentStep())
        return QString();
    BasicReportExpert engine;
    engine.loadTemplateFromResource(QStringLiteral("CPROGRESS"));
    bindStep(engine, process);
    engine.beginOutput();
    engine.process(QStringLiteral("SOLUTION_SLIDE"));
    engine.endOutput();
    return engine.reportText();
}

} // namespace zarvic::core
