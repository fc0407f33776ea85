// The content queries of Content and the grade services kept with the content.
#include "core/package/Content.h"

#include "core/base/Variants.h"
#include "core/model/TranslationTable.h"
#include "core/model/TreeNodeIndex.h"

#include <QCoreApplication>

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
        LiveTreeNode* parent = nullptr;
        if (const LiveTreeNode* sp = source->Parent(); sp && sp->Parent())
            parent = m_index.find(m_tree->Root(), sp->Tag(), sp->Id());
        LiveTreeNode* node = m_tree->AddChild(parent);
        node->SetTag(source->Tag());
        node->SetId(source->Id());
        node->SetText(source->Text());
        node->SetWeight(source->Weight());
        node->Data().Assign(source->Data());
        m_index.add(node);
        return node;
    }

    std::unique_ptr<LiveTree> take() { return std::move(m_tree); }

private:
    std::unique_ptr<LiveTree> m_tree;
    TreeNodeIndex m_index;
};

std::unique_ptr<LiveTree> copyTags(const LiveTree& source, int tagA, int tagB)
{
    TreeCopier copier;
    for (LiveTreeNode* node = source.GetFirst(); node; node = node->GetNext()) {
        if (node->Tag() == tagA || node->Tag() == tagB)
            copier.copy(node);
    }
    return copier.take();
}

std::unique_ptr<LiveTree> copyUsed(const LiveTree& source, const TranslationTable* counts)
{
    TreeCopier copier;
    for (LiveTreeNode* node = source.GetFirstUsed(); node; node = node->GetNextUsed()) {
        LiveTreeNode* copy = copier.copy(node);
        if (counts)
            copy->SetWeight(counts->GetValue(node->Id().toInt()));
    }
    return copier.take();
}

template <typename Accept> std::unique_ptr<LiveTree> copyBranch(LiveTreeNode* top, Accept accept)
{
    TreeCopier copier;
    if (!top)
        return copier.take();
    copier.copy(top);
    LiveTreeNode* end = top->GetNextSkippingChildren();
    for (LiveTreeNode* node = top->GetNext(); node && node != end; node = node->GetNext()) {
        if (accept(node->Tag()))
            copier.copy(node);
    }
    return copier.take();
}
} // namespace

bool Content::IsCourseContent() const
{
    return config.AsInteger(QStringLiteral("COURSES")) != 0;
}

bool Content::IsTestContent() const
{
    return config.AsInteger(QStringLiteral("TESTS")) != 0;
}

bool Content::IsDocContent() const
{
    return config.AsInteger(QStringLiteral("DOCS")) != 0;
}

std::unique_ptr<LiveTree> Content::GetTraining() const
{
    return copyTags(Courses, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::GetTesting() const
{
    return copyTags(Tests, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::GetCatalogue() const
{
    return copyTags(Docs, tagFolder, tagItem);
}

std::unique_ptr<LiveTree> Content::GetCourse(int id) const
{
    return copyBranch(Courses.Find(tagItem, id),
                      [](int tag) { return tag >= tagTheme && tag <= tagQuestion; });
}

std::unique_ptr<LiveTree> Content::GetTest(int id) const
{
    return copyBranch(Tests.Find(tagItem, id),
                      [](int tag) { return tag == tagTheme || tag == tagQuestion; });
}

std::unique_ptr<LiveTree> Content::GetProps(const IdList& list)
{
    DCT.MarkAllUnused();
    for (int i = 0; i < list.Count(); ++i) {
        if (LiveTreeNode* item = FindAct(list.GetItem(i)))
            item->SetUsed(true);
    }
    return copyUsed(DCT, nullptr);
}

std::unique_ptr<LiveTree> Content::GetAdvice(const IdList& errors)
{
    DCT.MarkAllUnused();
    TranslationTable counts;
    for (int i = 0; i < errors.Count(); ++i) {
        LiveTreeNode* question = FindQuestion(errors.GetItem(i));
        if (!question)
            continue;
        for (int k = 0; k < question->ChildrenCount(); ++k) {
            LiveTreeNode* ref = question->Children(k);
            if (ref->Tag() != tagItem)
                continue;
            LiveTreeNode* item = FindAct(ref->Id().toInt());
            if (!item)
                continue;
            item->SetUsed(true);
            const int id = item->Id().toInt();
            counts.SetValue(id, counts.GetValue(id) + 1);
        }
    }
    return copyUsed(DCT, &counts);
}

GradeType GradeOf(int rate, const Scale& scale)
{
    if (scale.Basis == 2)
        return rate < scale.Poor ? gtNotPassed : gtPassed;
    if (scale.Basis == 5) {
        if (rate < scale.Poor)
            return gtPoor;
        if (rate < scale.Good)
            return gtWeak;
        if (rate < scale.Excellent)
            return gtGood;
        return gtExcellent;
    }
    return gtNone;
}

QString GradeName(int grade)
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

unsigned GradeColor(int grade)
{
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

QString DescribeDoc(DataBinding& data)
{
    QStringList parts;
    const QString fullName = data.AsString(QStringLiteral("FULLNAME")).trimmed();
    if (!fullName.isEmpty())
        parts.append(QLatin1Char('"') + fullName + QLatin1Char('"'));
    for (const char* field : {"AUTHOR", "ISSUER"}) {
        const QString value = data.AsString(QLatin1String(field)).trimmed();
        if (!value.isEmpty() && value != QLatin1String("-"))
            parts.append(value);
    }
    data.SetValue(QStringLiteral("NAME"), parts.join(QStringLiteral(", ")));
    data.SetValue(QStringLiteral("BLOB_ID"), data.AsString(QStringLiteral("FILETYPE")).isEmpty()
                                                 ? 0
                                                 : data.AsInteger(QStringLiteral("DOC_ID")));
    return data.AsString(QStringLiteral("NAME"));
}
