// The act lists of questions and themes, and the resolution of course and test questions:
// the part of reading an index that runs after the record walk.
#include "core/package/IndexReader.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringView>
#include <algorithm>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Content", text);
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// `text` without the characters up to and including the space at both ends.
QStringView trimmed(QStringView text)
{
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
    if (!list.isEmpty())
        list += QLatin1String("\r\n");
    list += QLatin1String("<li>");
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
    for (LiveTreeNode* node = item; node && node->Parent() && !m_acts[node].ready;
         node = node->Parent())
        chain.push_back(node);
    const QString SUBJ = QStringLiteral("SUBJ"), DOC_ID = QStringLiteral("DOC_ID"),
                  BOOKMARK = QStringLiteral("BOOKMARK"), FULLNAME = QStringLiteral("FULLNAME");
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        LiveTreeNode* node = *it;
        const DataBinding& d = node->Data();
        QString path;
        int parts = 0;
        if (LiveTreeNode* parent = node->Parent(); parent && parent->Parent()) {
            path = m_acts[parent].path;
            parts = m_acts[parent].pathParts;
        }
        ActInfo& a = m_acts[node];
        a.subj = d.AsInteger(SUBJ);
        a.docId = d.AsInteger(DOC_ID);
        a.bookmark = d.AsString(BOOKMARK);
        if (a.subj == 2 || a.subj == 3) {
            if (parts > 0)
                path += QLatin1String(" -- ");
            path += d.AsString(FULLNAME);
            ++parts;
        }
        a.path = path;
        a.pathParts = parts;
        a.ready = true;
    }
    return m_acts[item];
}

void IndexReader::clearMarks()
{
    for (LiveTreeNode* node : m_marked)
        node->SetUsed(false);
    m_marked.clear();
}

void IndexReader::markUsed(LiveTreeNode* item)
{
    item->SetUsed(true);
    for (LiveTreeNode* node = item; node && node->Parent(); node = node->Parent())
        m_marked.push_back(node);
}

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

void IndexReader::buildQuestionActLists()
{
    m_acts.clear();
    int order = 0;
    for (LiveTreeNode* node = g.DCT.GetFirst(); node; node = node->GetNext())
        m_acts[node].order = order++;
    g.DCT.MarkAllUnused();
    m_marked.clear();

    const QString ARTICLE = QStringLiteral("ARTICLE"), ACTLIST = QStringLiteral("ACTLIST");
    std::vector<int> direct;
    QString text; // the path and the article of one item, reused
    for (LiveTreeNode* q = g.Questions.GetFirst(); q; q = q->GetNextSibling()) {
        clearMarks();
        direct.clear();
        for (int i = 0; i < q->ChildrenCount(); ++i) {
            LiveTreeNode* ref = q->Children(i);
            if (ref->Tag() == tagItem)
                direct.push_back(ref->Id().toInt());
            LiveTreeNode* item = m_dct.find(g.DCT.Root(), tagFolder, ref->Id());
            if (!item) {
                report(QStringLiteral("Q2P QST_ID=%1 DCT_ID=%2")
                           .arg(q->Id().toInt())
                           .arg(ref->Id().toInt()),
                       tr("статья справочника актов %1 не найдена; ссылка пропущена")
                           .arg(ref->Id().toInt()));
                continue;
            }
            markUsed(item);
            item->Data().SetValue(ARTICLE, ref->Text());
        }
        std::sort(direct.begin(), direct.end());
        QString list;
        for (LiveTreeNode* item : usedInOrder()) {
            const ActInfo& info = actInfo(item);
            if ((info.subj != 2 && info.subj != 3) ||
                !std::binary_search(direct.begin(), direct.end(), item->Id().toInt()))
                continue;
            text.resize(0);
            text += info.path;
            text += QLatin1Char(' ');
            text += item->Data().AsString(ARTICLE);
            appendItem(list, text, info.docId, info.bookmark);
        }
        q->Data().SetValue(ACTLIST, list);
    }
}

void IndexReader::buildThemeActList(LiveTreeNode* acts)
{
    const QString ARTICLE = QStringLiteral("ARTICLE");
    clearMarks();
    std::vector<int> direct;
    for (int i = 0; i < acts->ChildrenCount(); ++i) {
        LiveTreeNode* ref = acts->Children(i);
        if (ref->Tag() == tagActReference)
            direct.push_back(ref->Id().toInt());
        LiveTreeNode* item = m_dct.find(g.DCT.Root(), tagFolder, ref->Id());
        if (!item) {
            report(QStringLiteral("C2P SECT_ID=%1 DCT_ID=%2")
                       .arg(acts->Id().toInt())
                       .arg(ref->Id().toInt()),
                   tr("статья справочника актов %1 не найдена; ссылка пропущена")
                       .arg(ref->Id().toInt()));
            continue;
        }
        markUsed(item);
        item->Data().SetValue(ARTICLE, ref->Data().GetValue(ARTICLE));
    }
    std::sort(direct.begin(), direct.end());
    QString list;
    QString text;
    for (LiveTreeNode* item : usedInOrder()) {
        const ActInfo info = actInfo(item);
        if (info.subj != 2 || !std::binary_search(direct.begin(), direct.end(), item->Id().toInt()))
            continue;
        // The item's path, then its used children joined with "; ", each as a link where it has
        // a document: to its own when it has no bookmark, else to the item's at the bookmark.
        text = info.path;
        text += QLatin1Char(' ');
        bool first = true;
        for (int i = 0; i < item->ChildrenCount(); ++i) {
            LiveTreeNode* child = item->Children(i);
            if (!child->Used())
                continue;
            if (!first)
                text += QLatin1String("; ");
            first = false;
            const ActInfo& c = actInfo(child);
            if (c.docId != 0) {
                if (c.bookmark.isEmpty())
                    appendLink(text, c.docId, QString(), child->Text());
                else
                    appendLink(text, info.docId, c.bookmark, child->Text());
            } else {
                text += child->Text();
            }
        }
        appendItem(list, text, info.docId, info.bookmark);
    }
    acts->Data().SetValue(QStringLiteral("ACTLIST"), list);
}

void IndexReader::resolveCourseAndTestQuestions()
{
    auto resolve = [&](LiveTree& tree, bool course) {
        std::vector<LiveTreeNode*> work;
        for (LiveTreeNode* node = tree.GetFirst(); node; node = node->GetNext()) {
            if (node->Tag() == tagQuestion || (course && node->Tag() == tagThemeActs))
                work.push_back(node);
        }
        QSet<LiveTreeNode*> missing;
        for (LiveTreeNode* node : work) {
            if (node->Tag() == tagThemeActs) {
                buildThemeActList(node);
                continue;
            }
            LiveTreeNode* question = m_questions.find(g.Questions.Root(), tagFolder, node->Id());
            if (!question) {
                report(QStringLiteral("%1=%2 SECT_ID=%3 QST_ID=%4")
                           .arg(course ? QStringLiteral("C2Q COURSE_ID")
                                       : QStringLiteral("T2Q TEST_ID"))
                           .arg(node->Parent() && node->Parent()->Parent()
                                    ? (course ? node->Parent()->Parent()->Parent()->Id().toInt()
                                              : node->Parent()->Parent()->Id().toInt())
                                    : 0)
                           .arg(node->Parent() ? node->Parent()->Id().toInt() : 0)
                           .arg(node->Id().toInt()),
                       tr("вопрос %1 не определен в указателе; вопрос удален")
                           .arg(node->Id().toInt()));
                missing.insert(node);
                continue;
            }
            node->SetText(question->Text());
            node->Data().Assign(question->Data());
        }
        if (!missing.isEmpty()) {
            QSet<LiveTreeNode*> parents;
            for (LiveTreeNode* node : std::as_const(missing))
                parents.insert(node->Parent());
            for (LiveTreeNode* parent : std::as_const(parents))
                parent->DeleteChildrenIf(
                    [&](LiveTreeNode* child) { return missing.contains(child); });
        }
    };
    resolve(g.Courses, true);
    resolve(g.Tests, false);
}
