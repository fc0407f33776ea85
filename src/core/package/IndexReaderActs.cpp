// The act lists of questions and themes, and the resolution of course and test questions:
// the part of reading an index that runs after the record walk.
#include "core/package/IndexReader.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringView>
#include <algorithm>

namespace zarvic::core {

namespace {
// Looks `text` up in the "Content" translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("Content", text);
}

// Every code unit up to 32 counts as blank, so tab, CR and LF are trimmed along with the space; a
// non-breaking space (160) is not.
bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// `text` without the characters up to and including the space at both ends.
QStringView trimmed(QStringView text)
{
    // Example: "\t a b \r\n" stops `begin` at 2 and `end` at 5, giving "a b". All-blank text gives
    // an empty view, because `end` stops at `begin`.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Appends <a href="doc://DOC[#BOOKMARK]">TEXT</a>.
void appendLink(QString& out, int docId, const QString& bookmark, QStringView text)
{
    out += QLatin1String("<a href=\"doc://");
    out += QString::number(docId);
    if (!bookmark.isEmpty()) {
        out += QLatin1Char('#');
        out += bookmark;
    }
    out += QLatin1String("\">");
    out += text;
    out += QLatin1String("</a>");
}

// One item of an act list: "<li>" + the trimmed text, as a link to the item's document when it
// has one, + "</li>", after CR LF when the list is not empty.
void appendItem(QString& list, QStringView text, int docId, const QString& bookmark)
{
    // CR LF goes only between items, so a list never starts or ends with it.
    if (!list.isEmpty())
        list += QLatin1String("\r\n");
    list += QLatin1String("<li>");
    // A document id of 0 means no document, so the text goes in plain.
    if (docId != 0)
        appendLink(list, docId, bookmark, trimmed(text));
    else
        list += trimmed(text);
    list += QLatin1String("</li>");
}
} // namespace

IndexReader::ActInfo& IndexReader::actInfo(LiveTreeNode* item)
{
    // Every act item has its entry from the start of the lists, so the lookups below never
    // insert and references stay valid.
    if (m_acts[item].ready)
        return m_acts[item];
    // The values do not change while the lists are built; the path is the parent's path with
    // this item's full name added when its class is 2 or 3. Ancestors are done first, top down,
    // without recursion (act items may nest deeply).
    std::vector<LiveTreeNode*> chain;
    // Stops below the root (the node with no parent) or at the first ready ancestor, whose values
    // are reused, so each node is computed once over all calls.
    for (LiveTreeNode* node = item; node && node->parent() && !m_acts[node].ready;
         node = node->parent())
        chain.push_back(node);
    const QString SUBJ = QStringLiteral("SUBJ"), DOC_ID = QStringLiteral("DOC_ID"),
                  BOOKMARK = QStringLiteral("BOOKMARK"), FULLNAME = QStringLiteral("FULLNAME");
    // From the top down, so a node's parent is ready when its path is read below.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        LiveTreeNode* node = *it;
        const DataBinding& d = node->data();
        QString path;
        int parts = 0;
        // Children of the root start from an empty path. Example: "Law" (class 2) holds a class-1
        // node holding "Art 5" (class 3); the class-1 node passes on "Law" with 1 part, and "Art
        // 5" gets "Law -- Art 5" with 2 parts.
        if (LiveTreeNode* parent = node->parent(); parent && parent->parent()) {
            path = m_acts[parent].path;
            parts = m_acts[parent].pathParts;
        }
        ActInfo& a = m_acts[node];
        a.subj = d.asInteger(SUBJ);
        a.docId = d.asInteger(DOC_ID);
        a.bookmark = d.asString(BOOKMARK);
        if (a.subj == 2 || a.subj == 3) {
            if (parts > 0)
                path += QLatin1String(" -- ");
            path += d.asString(FULLNAME);
            ++parts;
        }
        a.path = path;
        a.pathParts = parts;
        a.ready = true;
    }
    return m_acts[item];
}

// Resets only the nodes recorded since the last clear, not the whole tree. Shared ancestors may be
// recorded more than once, which does no harm.
void IndexReader::clearMarks()
{
    for (LiveTreeNode* node : m_marked)
        node->setUsed(false);
    m_marked.clear();
}

// Only `item` itself gets the used flag. Its ancestors below the root are only recorded, so they
// appear in usedInOrder and are cleared later.
void IndexReader::markUsed(LiveTreeNode* item)
{
    item->setUsed(true);
    for (LiveTreeNode* node = item; node && node->parent(); node = node->parent())
        m_marked.push_back(node);
}

// Sorts (order, node) pairs and drops adjacent repeats. Example: A (order 5) and B (order 6) under
// P (order 4) record [A,P,B,P], which sorts to [P,P,A,B] and yields [P,A,B].
std::vector<LiveTreeNode*> IndexReader::usedInOrder()
{
    std::vector<std::pair<int, LiveTreeNode*>> ordered;
    ordered.reserve(m_marked.size());
    for (LiveTreeNode* node : m_marked) {
        const auto it = m_acts.constFind(node);
        ordered.emplace_back(it == m_acts.constEnd() ? 0 : it->order, node);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<LiveTreeNode*> nodes;
    nodes.reserve(ordered.size());
    for (const auto& [order, node] : ordered) {
        if (nodes.empty() || nodes.back() != node)
            nodes.push_back(node);
    }
    return nodes;
}

// Gives every DCT node its entry, numbered in getNext order; actInfo and usedInOrder rely on
// these, so this must run before any theme list.
void IndexReader::buildQuestionActLists()
{
    m_acts.clear();
    int order = 0;
    for (LiveTreeNode* node = m_content.DCT.getFirst(); node; node = node->getNext())
        m_acts[node].order = order++;
    // All flags start cleared, so the recorded list can start empty.
    m_content.DCT.markAllUnused();
    m_marked.clear();

    const QString ARTICLE = QStringLiteral("ARTICLE"), ACTLIST = QStringLiteral("ACTLIST");
    std::vector<int> direct;
    QString text; // the path and the article of one item, reused
    for (LiveTreeNode* q = m_content.questions.getFirst(); q; q = q->getNextSibling()) {
        clearMarks();
        direct.clear();
        // Every reference is marked and has its article set, but only those tagged tagItem may be
        // listed.
        for (int i = 0; i < q->childrenCount(); ++i) {
            LiveTreeNode* ref = q->children(i);
            if (ref->tag() == tagItem)
                direct.push_back(ref->id().toInt());
            LiveTreeNode* item = m_dct.find(m_content.DCT.root(), tagFolder, ref->id());
            // A reference to a missing DCT item is reported and skipped; the list is built from
            // the rest.
            if (!item) {
                report(QStringLiteral("Q2P QST_ID=%1 DCT_ID=%2")
                           .arg(q->id().toInt())
                           .arg(ref->id().toInt()),
                       tr("статья справочника актов %1 не найдена; ссылка пропущена")
                           .arg(ref->id().toInt()));
                continue;
            }
            markUsed(item);
            // The article sits on the shared DCT item and is read back below for this question
            // only; a later question that references the same item overwrites it.
            item->data().setValue(ARTICLE, ref->text());
        }
        // Sorted for binary_search; repeated ids do no harm.
        std::sort(direct.begin(), direct.end());
        QString list;
        for (LiveTreeNode* item : usedInOrder()) {
            const ActInfo& info = actInfo(item);
            // Ancestors brought in by markUsed are skipped unless they are directly referenced and
            // of class 2 or 3.
            if ((info.subj != 2 && info.subj != 3) ||
                !std::binary_search(direct.begin(), direct.end(), item->id().toInt()))
                continue;
            // resize(0) keeps the buffer's capacity. Example: path "Law -- Art 5" with article "p.
            // 2" gives "Law -- Art 5 p. 2". An empty path leaves a leading space, which appendItem
            // trims.
            text.resize(0);
            text += info.path;
            text += QLatin1Char(' ');
            text += item->data().asString(ARTICLE);
            appendItem(list, text, info.docId, info.bookmark);
        }
        // Every question gets ACTLIST, empty when no item qualifies.
        q->data().setValue(ACTLIST, list);
    }
}

// Flags left by the previous list are reset by clearMarks alone. Articles come from each
// reference's data rather than its text.
void IndexReader::buildThemeActList(LiveTreeNode* acts)
{
    const QString ARTICLE = QStringLiteral("ARTICLE");
    clearMarks();
    std::vector<int> direct;
    for (int i = 0; i < acts->childrenCount(); ++i) {
        LiveTreeNode* ref = acts->children(i);
        if (ref->tag() == tagActReference)
            direct.push_back(ref->id().toInt());
        LiveTreeNode* item = m_dct.find(m_content.DCT.root(), tagFolder, ref->id());
        if (!item) {
            report(QStringLiteral("C2P SECT_ID=%1 DCT_ID=%2")
                       .arg(acts->id().toInt())
                       .arg(ref->id().toInt()),
                   tr("статья справочника актов %1 не найдена; ссылка пропущена")
                       .arg(ref->id().toInt()));
            continue;
        }
        markUsed(item);
        item->data().setValue(ARTICLE, ref->data().getValue(ARTICLE));
    }
    std::sort(direct.begin(), direct.end());
    QString list;
    QString text;
    for (LiveTreeNode* item : usedInOrder()) {
        // Copied, because actInfo is called again for the children below while `info` is still
        // read.
        const ActInfo info = actInfo(item);
        // Unlike question lists, only class 2 qualifies here.
        if (info.subj != 2 || !std::binary_search(direct.begin(), direct.end(), item->id().toInt()))
            continue;
        // The item's path, then its used children joined with "; ", each as a link where it has
        // a document: to its own when it has no bookmark, else to the item's at the bookmark.
        text = info.path;
        text += QLatin1Char(' ');
        bool first = true;
        for (int i = 0; i < item->childrenCount(); ++i) {
            LiveTreeNode* child = item->children(i);
            // Only children referenced by this theme carry the used flag, since markUsed flags the
            // referenced item alone.
            if (!child->used())
                continue;
            if (!first)
                text += QLatin1String("; ");
            first = false;
            const ActInfo& c = actInfo(child);
            if (c.docId != 0) {
                if (c.bookmark.isEmpty())
                    appendLink(text, c.docId, QString(), child->text());
                else
                    appendLink(text, info.docId, c.bookmark, child->text());
            } else {
                // Child texts are not trimmed; appendItem trims only the ends of the whole text.
                text += child->text();
            }
        }
        appendItem(list, text, info.docId, info.bookmark);
    }
    acts->data().setValue(QStringLiteral("ACTLIST"), list);
}

void IndexReader::resolveCourseAndTestQuestions()
{
    auto resolve = [&](LiveTree& tree, bool course) {
        std::vector<LiveTreeNode*> work;
        // Collected before any change, so the deletions below do not disturb the getNext walk.
        for (LiveTreeNode* node = tree.getFirst(); node; node = node->getNext()) {
            if (node->tag() == tagQuestion || (course && node->tag() == tagThemeActs))
                work.push_back(node);
        }
        QSet<LiveTreeNode*> missing;
        for (LiveTreeNode* node : work) {
            if (node->tag() == tagThemeActs) {
                buildThemeActList(node);
                continue;
            }
            LiveTreeNode* question =
                m_questions.find(m_content.questions.root(), tagFolder, node->id());
            if (!question) {
                // Names the section (the parent) and the course or test above it: three levels up
                // in a course, two in a test, and 0 without a grandparent.
                report(QStringLiteral("%1=%2 SECT_ID=%3 QST_ID=%4")
                           .arg(course ? QStringLiteral("C2Q COURSE_ID")
                                       : QStringLiteral("T2Q TEST_ID"))
                           .arg(node->parent() && node->parent()->parent()
                                    ? (course ? node->parent()->parent()->parent()->id().toInt()
                                              : node->parent()->parent()->id().toInt())
                                    : 0)
                           .arg(node->parent() ? node->parent()->id().toInt() : 0)
                           .arg(node->id().toInt()),
                       tr("вопрос %1 не определен в указателе; вопрос удален")
                           .arg(node->id().toInt()));
                // Deleted after the loop, so the pointers in `work` stay valid while it runs.
                missing.insert(node);
                continue;
            }
            // The node takes the question's text and data and keeps its own tag and id.
            node->setText(question->text());
            node->data().assign(question->data());
        }
        if (!missing.isEmpty()) {
            // deleteChildrenIf runs once for each distinct parent of a missing question.
            QSet<LiveTreeNode*> parents;
            for (LiveTreeNode* node : std::as_const(missing))
                parents.insert(node->parent());
            for (LiveTreeNode* parent : std::as_const(parents))
                parent->deleteChildrenIf(
                    [&](LiveTreeNode* child) { return missing.contains(child); });
        }
    };
    // Courses are resolved before tests.
    resolve(m_content.courses, true);
    resolve(m_content.tests, false);
}

} // namespace zarvic::core
