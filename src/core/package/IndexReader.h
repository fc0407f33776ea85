#pragma once

#include "core/base/ZarvicError.h"
#include "core/model/TreeNodeIndex.h"
#include "core/package/Content.h"

#include <QByteArray>
#include <QHash>
#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

namespace zarvic::core {

class FieldDecipherer;

// Reads one content index into the trees of a Content: the descriptor, the examination
// settings, the records in document order, then the act lists and the questions of courses
// and tests. Lookups by (tag, id) and the clearing of used marks cost about constant time
// each, with the same results as the tree walks they stand for. Outside tolerant mode the
// enciphered values are deciphered ahead of the walk on the other cores (FieldDecipherer);
// the trees, the reports and the errors come out as a walk on one thread makes them.
class IndexReader
{
public:
    // `textBefore`: bytes of text the package's earlier indexes deciphered, which count against
    // the package's limit too.
    IndexReader(Content& global, const LoadOptions& options, qint64 textBefore = 0);
    // Bytes of text deciphered so far, `textBefore` included.
    qint64 textBytes() const { return m_textBytes; }
    // Parses `xml` in place and reads it; once the records are read, `xml` is released (left
    // empty). Throws ZarvicError with the index message when it is not well-formed, and
    // whatever deciphering throws unless tolerant.
    void read(QByteArray& xml);

    // The element value rules, shared with the author tools.
    // The attribute `name` if present (even empty), else the text of the first child element
    // of that name, else nothing (`found` false).
    static QString rawValue(const pugi::xml_node& element, const char* name, bool* found = nullptr);
    // A text value with every "&#N;" (N = 0..31 in plain decimal) turned into its character.
    static QString text(const pugi::xml_node& element, const char* name);
    // An integer value: 0 for nothing, empty text or text that is not a number in range.
    static int integer(const pugi::xml_node& element, const char* name);
    static QString replaceCharRefs(const QString& text);
    static bool parseInt(const QString& text, int& value);

private:
    // Sets workers deciphering the enciphered values of the records ahead of the walk; null
    // when there is nothing to decipher that way.
    std::unique_ptr<FieldDecipherer> startDeciphering(const pugi::xml_node& root) const;
    void readExam(const pugi::xml_node& root);
    void readLocation(const pugi::xml_node& root);
    void readRecord(const pugi::xml_node& element);
    // The deciphered value `name` of a record; in tolerant mode a failure is reported.
    QString enciphered(const pugi::xml_node& element, const char* name);
    // Adds a deciphered text to the package's total; throws the damaged-package error when the
    // total goes past its limit.
    void countText(const QString& text);
    LiveTreeNode* addNode(LiveTree& tree, TreeNodeIndex& index, LiveTreeNode* parent, int tag,
                          int id);
    void report(const QString& record, const QString& problem) const;
    // The message of a package that cannot be read, with `detail` in brackets.
    static ZarvicError damaged(const QString& detail);

    void buildQuestionActLists();
    void resolveCourseAndTestQuestions();
    void buildThemeActList(LiveTreeNode* list);
    // Clears the used marks set by the previous list and marks `item` and its ancestors.
    void markUsed(LiveTreeNode* item);
    void clearMarks();
    std::vector<LiveTreeNode*> usedInOrder();
    // What the act lists read of an act item: its place in the tree's order, class, document,
    // bookmark and path (the full names of the item and its ancestors of class 2 or 3, from
    // the top, joined with " -- "). Computed once per item.
    struct ActInfo
    {
        int order = 0;
        int subj = 0;
        int docId = 0;
        QString bookmark;
        QString path;
        int pathParts = 0;
        bool ready = false;
    };
    ActInfo& actInfo(LiveTreeNode* item);

    Content& m_content;
    LoadOptions m_options;
    QByteArray m_contentKey;
    FieldDecipherer* m_decipherer = nullptr; // during the record walk
    qint64 m_fieldLimit;                     // bytes of text one enciphered value may hold
    qint64 m_textLimit;                      // ... all of them together
    qint64 m_textBytes;                      // ... and what they have held so far
    int m_record = 0;                        // the walk's record, counted among root's children
    TreeNodeIndex m_courses, m_tests, m_dct, m_questions, m_docs;
    QHash<LiveTreeNode*, ActInfo> m_acts;
    std::vector<LiveTreeNode*> m_marked;
};

} // namespace zarvic::core
