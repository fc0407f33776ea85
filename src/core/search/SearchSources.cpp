#include "core/search/SearchSources.h"

#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/search/TextExtractor.h"

#include <QStringList>

namespace zarvic::core {

namespace {
// The names of a document's categories from the top down, joined by " / ".
QString folderPath(const LiveTreeNode* doc)
{
    QStringList names;
    for (const LiveTreeNode* node = doc->parent(); node; node = node->parent()) {
        if (node->tag() == tagFolder && !node->text().trimmed().isEmpty())
            names.prepend(node->text().trimmed());
    }
    return names.join(QStringLiteral(" / "));
}
} // namespace

SearchSources collectSearchSources(Content& content)
{
    SearchSources sources;
    sources.packageFile = content.packageFile();
    sources.packageOffset = content.packageOffset();
    sources.packageLength = content.packageLength();

    for (LiveTreeNode* node = content.docs.getFirst(); node; node = node->getNext()) {
        if (node->tag() != tagItem)
            continue;
        const int id = node->id().toInt();
        if (content.getDoc(id) != node || !content.hasDocFile(id))
            continue;
        const QString fileType = node->data().asString(QStringLiteral("FILETYPE"));
        if (!TextExtractor::canExtract(fileType))
            continue;
        SearchSources::Document doc;
        doc.item.kind = SearchItem::Document;
        doc.item.id = id;
        doc.item.title = describeDoc(node->data()).trimmed();
        if (doc.item.title.isEmpty())
            doc.item.title = node->text().trimmed();
        doc.item.path = folderPath(node);
        doc.fileType = fileType;
        sources.documents.append(doc);
    }

    for (LiveTreeNode* node = content.courses.getFirst(); node; node = node->getNext()) {
        if (node->tag() != tagItem)
            continue;
        const TrainingProcess process(content, node->id().toInt());
        for (int i = 0; i < process.stepCount(); ++i) {
            const ProcessStep* step = process.stepAt(i);
            const QString html =
                QStringList{step->content, step->hint, step->addon, step->solution}.join(
                    QStringLiteral("<br>\n"));
            SearchSources::Step entry;
            entry.item.kind = SearchItem::Step;
            entry.item.id = process.courseId();
            entry.item.step = i + 1;
            entry.item.title = step->title;
            const QString section = process.sectionNameById(step->sectionId);
            entry.item.path = section.isEmpty() || section == step->title
                                  ? process.courseName()
                                  : process.courseName() + QStringLiteral(" / ") + section;
            entry.html = html;
            sources.steps.append(entry);
        }
    }
    return sources;
}

} // namespace zarvic::core
