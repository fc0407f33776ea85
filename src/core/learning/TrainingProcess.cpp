#include "core/learning/TrainingProcess.h"

#include "core/html/BasicReportExpert.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TrainingProcess", text);
}
} // namespace

QString ApplicationTitle()
{
    return QCoreApplication::translate("Application", "Zarvic - оффлайн");
}

TrainingProcess::TrainingProcess(Content& global, int id, bool) : FCourseID(id), m_global(global) {}

TrainingProcess::TrainingProcess(Content& global, int courseId)
    : FCourseID(courseId), m_global(global)
{
    const std::unique_ptr<LiveTree> tree = global.GetCourse(courseId);
    LiveTreeNode* course = tree->Find(tagItem, courseId);
    if (!course)
        return;
    FCourseName = course->Text();
    FCourseCode = course->Data().AsString(QStringLiteral("OID"));
    const QString intro = course->Data().AsString(QStringLiteral("INTRO"));
    if (!intro.isEmpty())
        addTextStep(-1, stIntro, tr("Вводное слово"), intro);

    for (int i = 0; i < course->ChildrenCount(); ++i) {
        LiveTreeNode* theme = course->Children(i);
        const int id = theme->Id().toInt();
        AddSection(id, theme->Text());
        if (LiveTreeNode* node = theme->Find(tagThemeIntro, id))
            addTextStep(id, stIntro, node->Text(), node->Data().AsString(QStringLiteral("BODY")));
        if (LiveTreeNode* node = theme->Find(tagThemeQuestions, id)) {
            for (int k = 0; k < node->ChildrenCount(); ++k) {
                const LiveTreeNode* q = node->Children(k);
                const DataBinding& d = q->Data();
                addTextStep(id, stQuestion, q->Text(), d.AsString(QStringLiteral("SLIDE")),
                            d.AsString(QStringLiteral("SLIDE_HINT")),
                            d.AsString(QStringLiteral("ACTLIST")),
                            d.AsString(QStringLiteral("SOLUTION")));
            }
        }
        if (LiveTreeNode* node = theme->Find(tagThemeActs, id))
            addTextStep(id, stProps, node->Text(),
                        node->Data().AsString(QStringLiteral("ACTLIST")));
        if (LiveTreeNode* node = theme->Find(tagThemeOutro, id))
            addTextStep(id, stOutro, node->Text(), node->Data().AsString(QStringLiteral("BODY")));
    }
    if (global.ExamMethod == etTest || global.ExamMethod == etCourse) {
        AddSection(-2, tr("Тестирование"));
        addTextStep(-2, stTesting, tr("Тестирование по курсу"), QString());
    }
}

ProcessStep* TrainingProcess::addTextStep(int section, StepType type, const QString& title,
                                          const QString& content, const QString& hint,
                                          const QString& addon, const QString& solution)
{
    ProcessStep* step = AddStep();
    step->FSectionId = section;
    step->FStepType = type;
    step->FTitle = title;
    step->FContent = TextToHtml(content);
    step->FHint = hint;
    step->FAddon = addon;
    if (!HtmlToLine(solution).isEmpty())
        step->FSolution = TextToHtml(solution);
    return step;
}

void TrainingProcess::AddSection(int id, const QString& name)
{
    for (const auto& section : std::as_const(FSections)) {
        if (section.second == id)
            return;
    }
    FSections.append({name, id});
}

int TrainingProcess::SectionId(int index) const
{
    return index >= 0 && index < FSections.size() ? FSections[index].second : -1;
}

QString TrainingProcess::SectionName(int index) const
{
    return index >= 0 && index < FSections.size() ? FSections[index].first : QString();
}

QString TrainingProcess::SectionNameById(int id) const
{
    for (const auto& section : FSections) {
        if (section.second == id)
            return section.first;
    }
    return QString();
}

QString TrainingProcess::CurrentSection() const
{
    if (!FCurrentStep)
        return QString();
    for (const auto& section : FSections) {
        if (section.second == FCurrentStep->FSectionId)
            return section.first;
    }
    return FCurrentStep->FTitle;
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
        current += QLatin1Char('/') + name;
    }
    return resolved.join(QLatin1Char('/'));
}

QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}
} // namespace

QString RewriteImageSources(const QString& text, const QString& imagesDir, bool bareImgScheme)
{
    static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression imgMarker(QStringLiteral("_IMG_"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString base = QDir::cleanPath(imagesDir);

    QString result;
    qsizetype from = 0;
    auto it = src.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        QString value = m.captured(1);
        if (bareImgScheme)
            value.replace(QLatin1String("file:_IMG_"), QLatin1String("file://_IMG_"),
                          Qt::CaseInsensitive);
        const UrlParts url = SplitUrl(value);
        if (url.protocol != QLatin1String("file")) {
            result += m.captured(0);
            continue;
        }
        QString path = url.path;
        if (url.host == QLatin1String("_IMG_"))
            path = QStringLiteral("_IMG_/") + path;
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

QString PrepareStepHtml(const QString& text, const QString& imagesDir)
{
    static const QRegularExpression imgMarker(QStringLiteral("_IMG_"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString base = QDir::cleanPath(imagesDir);
    QString result = RewriteImageSources(text, imagesDir, true);
    result.replace(QLatin1String("<a href=\"file://"), QLatin1String("<a href=\"localfile://"),
                   Qt::CaseInsensitive);
    result.replace(imgMarker, base + QLatin1Char('/') + resolveCase(base, QStringLiteral("image")));
    return result;
}

namespace {
void bindStep(BasicReportExpert& engine, TrainingProcess& process)
{
    const ProcessStep* step = process.CurrentStep();
    const QString images = process.content().ImagesDir;
    engine.Bind(QStringLiteral("_TITLE_"),
                process.CourseName() + QLatin1Char('[') + step->FTitle + QLatin1Char(']'));
    engine.Bind(QStringLiteral("_APP_"), ApplicationTitle());
    engine.Bind(QStringLiteral("COURSE"), process.CourseName());
    engine.Bind(QStringLiteral("SECTION"), process.SectionNameById(step->FSectionId));
    engine.Bind(QStringLiteral("STEP_NO"), process.StepNo());
    engine.Bind(QStringLiteral("STEP_COUNT"), process.StepCount());
    engine.Bind(QStringLiteral("STEP_TITLE"), step->FTitle);
    engine.Bind(QStringLiteral("STEP_SLIDE"), PrepareStepHtml(step->FContent, images));
    engine.Bind(QStringLiteral("STEP_HINT"), PrepareStepHtml(step->FHint, images));
    engine.Bind(QStringLiteral("STEP_ADDON"), PrepareStepHtml(step->FAddon, images));
    engine.Bind(QStringLiteral("STEP_SOLUTION"), PrepareStepHtml(step->FSolution, images));
}
} // namespace

QString BuildStepPage(TrainingProcess& process)
{
    ProcessStep* step = process.CurrentStep();
    if (!step)
        return QString();
    step->FStatus = ssCompleted;
    BasicReportExpert engine;
    engine.LoadTemplateFromResource(QStringLiteral("CPROGRESS"));
    bindStep(engine, process);
    Content& global = process.content();
    switch (step->FStepType) {
    case stIntro:
    case stSlide:
    case stOutro:
        engine.BeginOutput();
        engine.process(QStringLiteral("BASIC_SLIDE"));
        break;
    case stQuestion:
        engine.BeginOutput();
        engine.process(QStringLiteral("SLIDE_QUESTION_HEADER"));
        if (global.trainingConditions.Hints)
            engine.process(QStringLiteral("SLIDE_QUESTION_HINT"));
        engine.process(QStringLiteral("SLIDE_QUESTION_FOOTER"));
        break;
    case stProps:
        engine.BeginOutput();
        engine.process(QStringLiteral("PROPS_SLIDE"));
        break;
    case stTesting: {
        engine.Bind(QStringLiteral("TESTING_TIME_LIMIT"), global.testingConditions.TimeLimit);
        engine.Bind(QStringLiteral("TESTING_SIZE_LIMIT"), global.testingConditions.Questions);
        engine.Bind(QStringLiteral("TESTING_ATTEMPTS_LIMIT"), global.testingConditions.Attempts);
        QStringList items;
        const std::unique_ptr<LiveTree> tree = global.GetCourse(process.CourseId());
        if (LiveTreeNode* course = tree->Find(tagItem, process.CourseId())) {
            for (int i = 0; i < course->ChildrenCount(); ++i)
                items.append(QStringLiteral("<li>") + course->Children(i)->Text() +
                             QStringLiteral("</li>"));
        }
        engine.Bind(QStringLiteral("TESTING_SECTIONS_LIST"),
                    items.join(QStringLiteral("\r\n")).trimmed());
        engine.BeginOutput();
        engine.process(QStringLiteral("TESTING_HEADER"));
        engine.process(QStringLiteral("TESTING_FOOTER"));
        break;
    }
    default:
        return QString();
    }
    engine.EndOutput();
    return engine.ReportText();
}

QString BuildSolutionPage(TrainingProcess& process)
{
    if (!process.CurrentStep())
        return QString();
    BasicReportExpert engine;
    engine.LoadTemplateFromResource(QStringLiteral("CPROGRESS"));
    bindStep(engine, process);
    engine.BeginOutput();
    engine.process(QStringLiteral("SOLUTION_SLIDE"));
    engine.EndOutput();
    return engine.ReportText();
}
