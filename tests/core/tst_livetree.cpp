/*
 * Tests for LiveTree and its nodes: walking in pre-order, used marks and pruning, lookup by tag
 * and id, agreement between TreeNodeIndex and the tree's own walk, sorting, deleting, text dumps
 * and building from DataRecords. Each slot builds its own tree with the add helper, so no state
 * carries from one slot to the next. The randomized slots seed Random before they start, so every
 * run builds the same trees and makes the same probes.
 */
#include "core/base/Random.h"
#include "core/model/DataRecords.h"
#include "core/model/LiveTree.h"
#include "core/model/TreeNodeIndex.h"

#include <QTest>

using namespace zarvic::core;

namespace {
// Appends a node under parent, or at the top level when parent is nullptr, and sets its tag, id
// and text. Text defaults to a null QString.
LiveTreeNode* add(LiveTree& tree, LiveTreeNode* parent, int tag, int id,
                  const QString& text = QString())
{
    LiveTreeNode* node = tree.addChild(parent);
    node->setTag(tag);
    node->setId(id);
    node->setText(text);
    return node;
}
} // namespace

class TestLiveTree : public QObject
{
    Q_OBJECT
private slots:
    // The tree is a(a1, a2(a21)) followed by b. getPrev of b is a21, the deepest last node of the
    // branch before it, and getNext of a21 climbs back up to b. level starts at 1 for top-level
    // nodes, so a21 is at 3. index is the position among siblings, so a2 is 1.
    void walks()
    {
        LiveTree tree;
        LiveTreeNode* a = add(tree, nullptr, 1, 1, QStringLiteral("a"));
        LiveTreeNode* a1 = add(tree, a, 2, 11);
        LiveTreeNode* a2 = add(tree, a, 2, 12);
        LiveTreeNode* a21 = add(tree, a2, 3, 121);
        LiveTreeNode* b = add(tree, nullptr, 1, 2);
        QCOMPARE(tree.getPrev(a1), a);
        QCOMPARE(tree.getPrev(a), nullptr);
        QCOMPARE(tree.getPrev(b), a21);
        QCOMPARE(tree.getNext(a21), b);
        QCOMPARE(tree.getNext(b), nullptr);
        QCOMPARE(tree.getLast(), b);
        // getLast on a node gives the last node of its whole subtree in pre-order (a21), not its
        // last direct child (a2).
        QCOMPARE(a->getLast(), a21);
        QCOMPARE(a21->level(), 3);
        QCOMPARE(a2->index(), 1);
        // descendantCount counts every node below a, at any depth. nodeCount counts the five added
        // nodes and leaves out the root.
        QCOMPARE(a->descendantCount(), 3);
        QCOMPARE(tree.nodeCount(), 5);
        QVERIFY(a21->hasAsParent(a));
        QVERIFY(a->hasAsChildren(a21));
        QVERIFY(!a21->hasAsChildren(a));
        QCOMPARE(a->getNextChild(a1), a2);
        QCOMPARE(a->getNextChild(a21), nullptr);
        QCOMPARE(a1->getPrevSibling(), nullptr);
    }

    // Marking c used also marks its ancestors a and b. Unmarking c clears only c and leaves the
    // ancestors marked.
    void usedMarks()
    {
        LiveTree tree;
        LiveTreeNode* a = add(tree, nullptr, 0, 1);
        LiveTreeNode* b = add(tree, a, 0, 2);
        LiveTreeNode* c = add(tree, b, 0, 3);
        add(tree, nullptr, 0, 4);
        c->setUsed(true);
        QVERIFY(a->used() && b->used());
        c->setUsed(false);
        QVERIFY(a->used() && b->used() && !c->used());
        // Only a and b are used now, so the last used node in pre-order is b.
        QCOMPARE(tree.usedNodeCount(), 2);
        QCOMPARE(tree.getLastUsed(), b);
        // clearUnUsed removes c and the separate top-level node 4, leaving a and b.
        tree.clearUnUsed();
        QCOMPARE(tree.nodeCount(), 2);
        // After every mark is cleared, pruning leaves an empty tree.
        tree.markAllUnused();
        tree.clearUnUsed();
        QCOMPARE(tree.nodeCount(), 0);
    }

    // markBranchAsUsed(b) marks b, its child and its ancestor a, which makes 3 used nodes. The
    // sibling d stays unused.
    void markBranch()
    {
        LiveTree tree;
        LiveTreeNode* a = add(tree, nullptr, 0, 1);
        LiveTreeNode* b = add(tree, a, 0, 2);
        add(tree, b, 0, 3);
        LiveTreeNode* d = add(tree, a, 0, 4);
        tree.markBranchAsUsed(b);
        QCOMPARE(tree.usedNodeCount(), 3);
        QVERIFY(!d->used());
    }

    // find returns the first match in pre-order. deep, under a, comes before the later top-level
    // node that has the same tag 5 and id 9.
    void findFirstInPreOrder()
    {
        LiveTree tree;
        LiveTreeNode* a = add(tree, nullptr, 0, 1);
        LiveTreeNode* deep = add(tree, a, 5, 9);
        add(tree, nullptr, 5, 9);
        QCOMPARE(tree.find(5, 9), deep);
        QCOMPARE(tree.find(0, 0), nullptr); // the default root (tag 0, id 0) hides it
        add(tree, nullptr, 0, 0);
        // Even with a real (0, 0) node at the top level, the root is reached first, so the added
        // node is never returned.
        QCOMPARE(tree.find(0, 0), nullptr);
        // A node-scoped find checks the node itself before its descendants.
        QCOMPARE(a->find(0, 1), a);
        QCOMPARE(a->findChildren(5, 9), deep);
        // A null QVariant id matches none of the int ids stored here.
        QCOMPARE(tree.find(5, QVariant()), nullptr);
    }

    // The index the loader uses must answer every lookup exactly as the tree walk does.
    void indexAgreesWithFind()
    {
        // There are twenty rounds of 300 random insertions. A new node goes to the top level when
        // no nodes exist yet or with chance 1 in 5, and otherwise goes under a random earlier
        // node. Tags 0-2 and ids 0-39 collide often, so the index must return the same first match
        // that the walk would.
        Random::seed(99);
        for (int round = 0; round < 20; ++round) {
            LiveTree tree;
            TreeNodeIndex index;
            std::vector<LiveTreeNode*> nodes;
            for (int i = 0; i < 300; ++i) {
                LiveTreeNode* parent = nodes.empty() || Random::below(5) == 0
                                           ? nullptr
                                           : nodes[Random::below(uint(nodes.size()))];
                LiveTreeNode* node =
                    add(tree, parent, int(Random::below(3)), int(Random::below(40)));
                // The index is updated after every insertion, so each probe sees the tree exactly
                // as it stands.
                index.add(node);
                nodes.push_back(node);
                // On every tenth insertion, 20 random lookups are compared, both from the root and
                // from a random scope node.
                if (i % 10 == 0) {
                    for (int probe = 0; probe < 20; ++probe) {
                        const int tag = int(Random::below(3));
                        const int id = int(Random::below(40));
                        QCOMPARE(index.find(tree.root(), tag, id), tree.find(tag, id));
                        LiveTreeNode* scope = nodes[Random::below(uint(nodes.size()))];
                        QCOMPARE(index.find(scope, tag, id), scope->find(tag, id));
                    }
                }
            }
        }
    }

    // Tags are 0 or 1, and a node goes to the top level with chance 1 in 4. The ids come from the
    // mixed list, so equal-looking values of different QVariant types sit in one tree.
    void indexAgreesWithFindForOtherIdKinds()
    {
        // Ids that are not ints: texts and numbers of other types that equal an int, and ids that
        // equal no int at all.
        const QList<QVariant> ids{7,
                                  QStringLiteral("7"),
                                  7.0,
                                  qint64(7),
                                  -3,
                                  QStringLiteral("-3"),
                                  2.5,
                                  QStringLiteral("2.5"),
                                  QStringLiteral("abc"),
                                  QVariant(),
                                  QStringLiteral("")};
        Random::seed(5);
        for (int round = 0; round < 10; ++round) {
            LiveTree tree;
            TreeNodeIndex index;
            std::vector<LiveTreeNode*> nodes;
            for (int i = 0; i < 120; ++i) {
                LiveTreeNode* parent = nodes.empty() || Random::below(4) == 0
                                           ? nullptr
                                           : nodes[Random::below(uint(nodes.size()))];
                LiveTreeNode* node = tree.addChild(parent);
                node->setTag(int(Random::below(2)));
                node->setId(ids[Random::below(uint(ids.size()))]);
                index.add(node);
                nodes.push_back(node);
            }
            // Every id in the list is probed with both tags, once from the root and once from a
            // random scope.
            for (const QVariant& id : ids) {
                for (int tag = 0; tag < 2; ++tag) {
                    QCOMPARE(index.find(tree.root(), tag, id), tree.find(tag, id));
                    LiveTreeNode* scope = nodes[Random::below(uint(nodes.size()))];
                    QCOMPARE(index.find(scope, tag, id), scope->find(tag, id));
                }
            }
        }
    }

    // namesSort orders nodes by text at every level. The top level becomes a, b, c, so c gets
    // index 2, and c's children become y, z.
    void sortAndDelete()
    {
        LiveTree tree;
        LiveTreeNode* c = add(tree, nullptr, 0, 3, QStringLiteral("c"));
        add(tree, nullptr, 0, 1, QStringLiteral("a"));
        LiveTreeNode* b = add(tree, nullptr, 0, 2, QStringLiteral("b"));
        add(tree, c, 0, 32, QStringLiteral("z"));
        add(tree, c, 0, 31, QStringLiteral("y"));
        tree.namesSort();
        QCOMPARE(tree.getFirst()->text(), QStringLiteral("a"));
        QCOMPARE(c->index(), 2);
        QCOMPARE(c->getFirstChild()->text(), QStringLiteral("y"));
        tree.deleteNode(b);
        QCOMPARE(c->index(), 2); // deleting does not renumber
        // With b deleted, a's next sibling is c, even though c's index still reads 2.
        QCOMPARE(tree.getFirst()->getNextSibling(), c);
        b = nullptr;
        // children(0) of the root is a. With weights a=5 and c=1, weightSort puts c first.
        tree.root()->children(0)->setWeight(5);
        c->setWeight(1);
        tree.weightSort();
        QCOMPARE(tree.getFirst(), c);
    }

    // Each line is one space per level, then [tag]-[id] and the quoted text. With true, the record
    // follows after "; " in braces, entries joined by ";", and the CR LF inside NOTES also shows
    // as ";".
    void getTreeLines()
    {
        LiveTree tree;
        LiveTreeNode* f = add(tree, nullptr, 0, 1, QStringLiteral("Папка"));
        LiveTreeNode* c = add(tree, f, 1, 10, QStringLiteral("Курс"));
        c->data().setValue(QStringLiteral("OID"), QStringLiteral("1.8"));
        c->data().setValue(QStringLiteral("NOTES"), QStringLiteral("a\r\nb"));
        QCOMPARE(tree.getTree(false), QStringList({QStringLiteral(" [0]-[1] \"Папка\""),
                                                   QStringLiteral("  [1]-[10] \"Курс\"")}));
        QCOMPARE(tree.getTree(true).at(1),
                 QStringLiteral("  [1]-[10] \"Курс\"; {OID=1.8;NOTES=a;b}"));
    }

    // A deep chain prints in linear size: the indent stops growing and the depth is written.
    void getTreeOfADeepChain()
    {
        // A chain of 2000 nodes, each the only child of the one before.
        LiveTree tree;
        LiveTreeNode* node = nullptr;
        for (int i = 0; i < 2000; ++i)
            node = add(tree, node, 0, i, QStringLiteral("п"));
        const QStringList lines = tree.getTree(false);
        QCOMPARE(lines.size(), 2000);
        // Node i=32 sits at level 33 and still gets its full 33 spaces: 32 plus the leading one.
        QCOMPARE(lines.at(32), QString(32, QLatin1Char(' ')) + QStringLiteral(" [0]-[32] \"п\""));
        // From node i=33 on, the indent stays at 32 spaces and the leading space becomes the depth
        // in parentheses. For example, i=1999 prints "(1999)".
        QCOMPARE(lines.at(33),
                 QString(32, QLatin1Char(' ')) + QStringLiteral("(33) [0]-[33] \"п\""));
        QCOMPARE(lines.last(),
                 QString(32, QLatin1Char(' ')) + QStringLiteral("(1999) [0]-[1999] \"п\""));
    }

    // The records list a child (3) before its parent (1) and include an orphan (4) whose parent 99
    // does not exist. W holds id * 2, so the weights can be checked.
    void fromRecords()
    {
        DataRecords records;
        auto rec = [&](int id, int parent, const QString& name) {
            DataBinding* r = records.insert();
            r->setValue(QStringLiteral("ID"), id);
            r->setValue(QStringLiteral("PARENT"), parent);
            r->setValue(QStringLiteral("NAME"), name);
            r->setValue(QStringLiteral("W"), id * 2);
        };
        rec(3, 1, QStringLiteral("child listed first"));
        rec(1, 0, QStringLiteral("top"));
        rec(2, 0, QStringLiteral("second top"));
        rec(4, 99, QStringLiteral("orphan"));
        LiveTree tree;
        tree.fromRecords(records, QStringLiteral("ID"), 7, 7, QStringLiteral("W"),
                         QStringLiteral("NAME"), QStringLiteral("PARENT"));
        // The root (tag 0) does not match parent tag 7, so records are placed in tree order only
        // under nodes of tag 7; top-level records need the root's own tag.
        QCOMPARE(tree.nodeCount(), 0);
        // With tags 0 the top-level records fall under the root. Record 3 lands under 1 although
        // it comes first, and the orphan 4 is left out.
        LiveTree tree0;
        tree0.fromRecords(records, QStringLiteral("ID"), 0, 0, QStringLiteral("W"),
                          QStringLiteral("NAME"), QStringLiteral("PARENT"));
        QCOMPARE(tree0.getTree(false),
                 QStringList({QStringLiteral(" [0]-[1] \"top\""),
                              QStringLiteral("  [0]-[3] \"child listed first\""),
                              QStringLiteral(" [0]-[2] \"second top\"")}));
        // The weight comes from the W column: for id 3 it is 3 * 2 = 6.
        QCOMPARE(tree0.find(0, 3)->weight(), 6.0);
        QCOMPARE(tree0.find(0, 3)->data().asString(QStringLiteral("NAME")),
                 QStringLiteral("child listed first"));
    }
};

// The tests run under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestLiveTree)
#include "tst_livetree.moc"
