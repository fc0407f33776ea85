// The content queries of Content and the grade services kept with the content.
#include "core/package/Content.h"

#include "core/base/Variants.h"
#include "core/model/TranslationTable.h"
#include "core/model/TreeNodeIndex.h"

#include <QCoreApplication>

namespace zarvic::core {

namespace {
// Copies selected nodes of a source walk into a new tree: each copy goes under the first node
// of the new tree, in pre-order, with the tag and id of the source node's parent, or to the
// top level when there is none.
class TreeCopier
{
public:
    TreeCopier() : m_tree(std::make_unique<LiveTree>()) {}

    LiveTreeNode* copy(const LiveTreeNode* source)
    {
        // The source parent is looked up by tag and id among the nodes already copied, so callers
        // must copy in pre-order for a child to land under its parent's copy. A node whose parent
        // is the root goes to the top level.
        LiveTreeNode* parent = nullptr;
        if (const LiveTreeNode* sp = source->parent(); sp && sp->parent())
            parent = m_index.find(m_tree->root(), sp->tag(), sp->id());
        LiveTreeNode* node = m_tree->addChild(parent);
        node->setTag(source->tag());
        node->setId(source->id());
        node->setText(source->text());
        node->setWeight(source->weight());
        node->data().assign(source->data());
        m_index.add(node);
        return node;
    }

    std::unique_ptr<LiveTree> take() { return std::move(m_tree); }

private:
    std::unique_ptr<LiveTree> m_tree;
    TreeNodeIndex m_index;
};

// Walks the whole source in pre-order and copies only nodes of the two tags. The getters pass
// folder and item, so themes, sections and questions below them are left out.
std::unique_ptr<LiveTree> copyTags(const LiveTree& source, int tagA, int tagB)
{
    TreeCopier copier;
    for (LiveTreeNode* node = source.getFirst(); node; node = node->getNext()) {
        if (node->tag() == tagA || node->tag() == tagB)
            copier.copy(node);
    }
    return copier.take();
}

// Walks only nodes marked used. With counts, each copy's weight is replaced by how often its id
// was counted.
std::unique_ptr<LiveTree> copyUsed(const LiveTree& source, const TranslationTable* counts)
{
    TreeCopier copier;
    for (LiveTreeNode* node = source.getFirstUsed(); node; node = node->getNextUsed()) {
        LiveTreeNode* copy = copier.copy(node);
        if (counts)
            copy->setWeight(counts->getValue(node->id().toInt()));
    }
    return copier.take();
}

// A null top, as for an id not in the lookup, gives an empty tree. Otherwise top is always copied,
// then each accepted node up to getNextSkippingChildren, the first node after top's subtree in
// pre-order.
template <typename Accept> std::unique_ptr<LiveTree> copyBranch(LiveTreeNode* top, Accept accept)
{
    TreeCopier copier;
    if (!top)
        return copier.take();
    copier.copy(top);
    LiveTreeNode* end = top->getNextSkippingChildren();
    for (LiveTreeNode* node = top->getNext(); node && node != end; node = node->getNext()) {
        if (accept(node->tag()))
            copier.copy(node);
    }
    return copier.take();
}
} // namespace

bool Content::isCourseContent() const
{
    return config.asInteger(QStringLiteral("COURSES")) != 0;
}

bool Content::isTestContent() const
{
    return config.asInteger(QStringLiteral("TESTS")) != 0;
}

bool Content::isDocContent() const
{
    return config.asInteger(QStringLiteral("DOCS")) != 0;
}

std::unique_ptr<LiveTree> Content::getTraining() const
{
    return copyTags(courses, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::getTesting() const
{
    return copyTags(tests, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::getCatalogue() const
{
    return copyTags(docs, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::getCourse(int id) const
{
    // Tags 100 to 105 cover themes, their intro, question, act and outro lists, and questions. Act
    // references (tag 7) stay out.
    return copyBranch(m_courseById.value(id, nullptr),
                      [](int tag) { return tag >= tagTheme && tag <= tagQuestion; });
}

std::unique_ptr<LiveTree> Content::getTest(int id) const
{
    return copyBranch(m_testById.value(id, nullptr),
                      [](int tag) { return tag == tagTheme || tag == tagQuestion; });
}

std::unique_ptr<LiveTree> Content::getProps(const IdList& list)
{
    // The marks live on DCT itself, which is why these queries are not const, and each call clears
    // the previous call's marks. Ids not found in DCT are skipped.
    DCT.markAllUnused();
    for (int i = 0; i < list.count(); ++i) {
        if (LiveTreeNode* item = findAct(list.getItem(i)))
            item->setUsed(true);
    }
    return copyUsed(DCT, nullptr);
}

// Marks each act that a question in errors refers to, and weights its copy by how often it was
// referred to. Example: errors {3, 8}, where question 3 refers to act 12 and question 8 to acts 12
// and 20, gives act 12 weight 2 and act 20 weight 1. A repeated id in errors counts again.
std::unique_ptr<LiveTree> Content::getAdvice(const IdList& errors)
{
    DCT.markAllUnused();
    TranslationTable counts;
    for (int i = 0; i < errors.count(); ++i) {
        LiveTreeNode* question = findQuestion(errors.getItem(i));
        if (!question)
            continue;
        for (int k = 0; k < question->childrenCount(); ++k) {
            LiveTreeNode* ref = question->children(k);
            if (ref->tag() != tagItem)
                continue;
            LiveTreeNode* item = findAct(ref->id().toInt());
            if (!item)
                continue;
            item->setUsed(true);
            const int id = item->id().toInt();
            counts.setValue(id, counts.getValue(id) + 1);
        }
    }
    return copyUsed(DCT, &counts);
}

// A score below a threshold falls to the grade beneath it. With basis 5 and thresholds 50, 70 and
// 90, a rate of 69 is gtWeak and 90 is gtExcellent. With basis 2 only poor matters, so 49 against
// 50 is gtNotPassed. Any other basis gives gtNone.
GradeType gradeOf(int rate, const Scale& scale)
{
    if (scale.basis == 2)
        return rate < scale.poor ? gtNotPassed : gtPassed;
    if (scale.basis == 5) {
        if (rate < scale.poor)
            return gtPoor;
        if (rate < scale.good)
            return gtWeak;
        if (rate < scale.excellent)
            return gtGood;
        return gtExcellent;
    }
    return gtNone;
}

QString gradeName(int grade)
{
    switch (grade) {
    case gtNone:
        return QCoreApplication::translate("Grades", "нет результата");
    case gtNotPassed:
        return QCoreApplication::translate("Grades", "незачет");
    case gtPassed:
        return QCoreApplication::translate("Grades", "зачет");
    case gtPoor:
        return QCoreApplication::translate("Grades", "неудовлетворительно");
    case gtWeak:
        return QCoreApplication::translate("Grades", "удовлетворительно");
    case gtGood:
        return QCoreApplication::translate("Grades", "хорошо");
    case gtExcellent:
        return QCoreApplication::translate("Grades", "отлично");
    default:
        return QCoreApplication::translate("Grades", "Неизвестная оценка %1").arg(grade);
    }
}

unsigned gradeColor(int grade)
{
    // Only the low seven bits of the grade choose the colour. gtNone, gtWeak, gtGood and unknown
    // numbers are black.
    switch (grade & 0x7F) {
    case gtNotPassed:
    case gtPoor:
        return 0xFF0000;
    case gtPassed:
    case gtExcellent:
        return 0x0000FF;
    default:
        return 0x000000;
    }
}

QString docTitle(const DataBinding& data)
{
    // Both names are trimmed, so a full name of only spaces also falls back to NAME.
    const QString fullName = data.asString(QStringLiteral("FULLNAME")).trimmed();
    return fullName.isEmpty() ? data.asString(QStringLiteral("NAME")).trimmed() : fullName;
}

// Empty parts are left out rather than joined. With no title, AUTHOR "-" and ISSUER "X", the
// result is just X; with nothing at all, it is empty.
QString describeDoc(const DataBinding& data)
{
    QStringList parts;
    const QString title = docTitle(data);
    if (!title.isEmpty())
        parts.append(QLatin1Char('"') + title + QLatin1Char('"'));
    for (const char* field : {"AUTHOR", "ISSUER"}) {
        const QString value = data.asString(QLatin1String(field)).trimmed();
        if (!value.isEmpty() && value != QLatin1String("-"))
            parts.append(value);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace zarvic::core
