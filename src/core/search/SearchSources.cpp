/*
 * Copies what the search index needs out of the loaded content: the package's location, and each
 * library document whose file is present and whose type can be extracted, with its title and
 * folder path. It also takes each course step's combined HTML, with the step's title and a course
 * and section path. SearchSourceCollector walks the document list and then the course list from
 * cursors kept between calls, checking a time budget before each node, so collectFor() can stop at
 * a node and resume there on the next call. collectSearchSources() runs the same walk with an
 * unlimited budget.
 */
#include "core/search/SearchSources.h"

#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/search/TextExtractor.h"

#include <QElapsedTimer>
#include <QStringList>
#include <limits>

namespace zarvic::core {

namespace {
// The names of a document's categories from the top down, joined by " / ".
QString folderPath(const LiveTreeNode* doc)
{
    // Walks up from the document's parent and prepends each named folder, so the topmost comes
    // first: folder A holding folder B gives "A / B". Nodes of other tags and folders with blank
    // names are passed over.
    QStringList names;
    for (const LiveTreeNode* node = doc->parent(); node; node = node->parent()) {
        if (node->tag() == tagFolder && !node->text().trimmed().isEmpty())
            names.prepend(node->text().trimmed());
    }
    return names.join(QStringLiteral(" / "));
}
} // namespace

SearchSourceCollector::SearchSourceCollector(Content& content) : m_content(content)
{
    m_sources.packageFile = content.packageFile();
    m_sources.packageOffset = content.packageOffset();
    m_sources.packageLength = content.packageLength();
    // The cursors start at the first node of each list; null means that list is finished.
    m_nextDocument = content.docs.getFirst();
    m_nextCourse = content.courses.getFirst();
}

bool SearchSourceCollector::collectFor(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // The budget is checked before each node, so a call that ran out stops on a node not yet taken
    // and the next call starts with it.
    for (; m_nextDocument; m_nextDocument = m_nextDocument->getNext()) {
        if (clock.elapsed() >= budgetMs)
            return false;
        LiveTreeNode* node = m_nextDocument;
        if (node->tag() != tagItem)
            continue;
        const int id = node->id().toInt();
        // Taken only when the document looked up by this id is this very node and the package has
        // its file; a duplicate id or a document without a file is passed over.
        if (m_content.getDoc(id) != node || !m_content.hasDocFile(id))
            continue;
        const QString fileType = node->data().asString(QStringLiteral("FILETYPE"));
        if (!TextExtractor::canExtract(fileType))
            continue;
        SearchSources::Document doc;
        doc.item.kind = SearchItem::Document;
        doc.item.id = id;
        // Falls back to the node's own text when the described title is blank.
        doc.item.title = describeDoc(node->data()).trimmed();
        if (doc.item.title.isEmpty())
            doc.item.title = node->text().trimmed();
        doc.item.path = folderPath(node);
        doc.fileType = fileType;
        m_sources.documents.append(doc);
    }
    for (; m_nextCourse; m_nextCourse = m_nextCourse->getNext()) {
        // The budget is checked only before a course: all of its steps are collected in one go,
        // however long that takes.
        if (clock.elapsed() >= budgetMs)
            return false;
        if (m_nextCourse->tag() != tagItem)
            continue;
        const TrainingProcess process(m_content, m_nextCourse->id().toInt());
        for (int i = 0; i < process.stepCount(); ++i) {
            const ProcessStep* step = process.stepAt(i);
            // The four parts are joined with a line break tag even when some of them are empty.
            const QString html =
                QStringList{step->content, step->hint, step->addon, step->solution}.join(
                    QStringLiteral("<br>\n"));
            SearchSources::Step entry;
            entry.item.kind = SearchItem::Step;
            entry.item.id = process.courseId();
            // Steps are numbered from 1.
            entry.item.step = i + 1;
            entry.item.title = step->title;
            const QString section = process.sectionNameById(step->sectionId);
            // The section is added only when it exists and differs from the step's title: course C
            // with section S gives "C / S".
            entry.item.path = section.isEmpty() || section == step->title
                                  ? process.courseName()
                                  : process.courseName() + QStringLiteral(" / ") + section;
            entry.html = html;
            m_sources.steps.append(entry);
        }
    }
    return true;
}

SearchSources collectSearchSources(Content& content)
{
    SearchSourceCollector collector(content);
    // With the largest int as the budget, collectFor() does not run out of time in practice, so
    // the loop body is not expected to run.
    while (!collector.collectFor(std::numeric_limits<int>::max())) {
    }
    return collector.take();
}

} // namespace zarvic::core
