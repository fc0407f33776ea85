/*
 * Unit tests for the record containers: DataBinding, a name/value record that keeps its order;
 * DataRecords, a list of such records; IdList, integer ids with a text form, slices, merging and
 * shuffling; and TranslationTable, values kept per integer code. The tests cover how values
 * convert to integers and text, how records merge and sort, and what shuffling keeps. initTestCase
 * seeds Random so the shuffles repeat.
 */
#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/model/DataBinding.h"
#include "core/model/DataRecords.h"
#include "core/model/IdList.h"
#include "core/model/TranslationTable.h"

#include <QTest>

using namespace zarvic::core;

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // A fixed seed repeats the shuffles from run to run.
    void initTestCase() { Random::seed(7); }

    void bindingKeepsOrderAndCase()
    {
        DataBinding d;
        d.setValue(QStringLiteral("A"), 1);
        d.setValue(QStringLiteral("B"), QStringLiteral("x"));
        // Names are matched with their case, so a and A are two entries; setting A again replaces
        // its value in place and keeps it first.
        d.setValue(QStringLiteral("a"), 2);
        d.setValue(QStringLiteral("A"), 3);
        QCOMPARE(d.count(), 3);
        QCOMPARE(d.nameAt(0), QStringLiteral("A"));
        QCOMPARE(d.valueAt(0).toInt(), 3);
        QCOMPARE(d.asInteger(QStringLiteral("a")), 2);
        // A missing name reads as empty and gives an invalid variant.
        QVERIFY(d.isEmpty(QStringLiteral("missing")));
        QVERIFY(!d.getValue(QStringLiteral("missing")).isValid());
        // A null variant also counts as empty and reads as an empty string.
        d.setValue(QStringLiteral("N"), Variants::null());
        QVERIFY(d.isEmpty(QStringLiteral("N")));
        QCOMPARE(d.asString(QStringLiteral("N")), QString());
    }

    void asInteger_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12")) << 12;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 0;
        QTest::newRow("unassigned") << QVariant() << 0;
        QTest::newRow("null") << Variants::null() << 0;
        // Anything that does not read as a number gives 0, lists included.
        QTest::newRow("list") << QVariant(QVariantList{1, 2}) << 0;
        // Doubles are rounded half to even: 62.5 gives 62 and 87.5 gives 88. Fraction text is
        // rounded too, 2.6 to 3.
        QTest::newRow("half to even down") << QVariant(62.5) << 62;
        QTest::newRow("half to even up") << QVariant(87.5) << 88;
        QTest::newRow("fraction text") << QVariant(QStringLiteral("2.6")) << 3;
        // Text beyond the int range gives 0, not a clipped value.
        QTest::newRow("out of range") << QVariant(QStringLiteral("99999999999")) << 0;
    }
    void asInteger()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        DataBinding d;
        d.setValue(QStringLiteral("V"), value);
        QCOMPARE(d.asInteger(QStringLiteral("V")), expected);
    }

    void textForms()
    {
        DataBinding d;
        d.setValue(QStringLiteral("A"), 1);
        d.setValue(QStringLiteral("B"), QStringLiteral("x"));
        d.setValue(QStringLiteral("E"), QString());
        // The readable form lists every pair, empty values included, joined by the separator.
        QCOMPARE(d.getAsReadableString(QStringLiteral(";")), QStringLiteral("A=1;B=x;E="));
        // getAsStrings leaves out pairs whose value is empty.
        QCOMPARE(d.getAsStrings(), QStringList({QStringLiteral("A=1"), QStringLiteral("B=x")}));
        d.setValue(QStringLiteral("T"), QStringLiteral("two\r\nlines  \r\n"));
        // Line breaks inside a value become the separator, and trailing blanks and the empty last
        // line are dropped: "two\r\nlines  \r\n" gives "two|lines".
        QCOMPARE(d.getAsReadableString(QStringLiteral("|")),
                 QStringLiteral("A=1|B=x|E=|T=two|lines"));
    }

    void assignMerges()
    {
        DataBinding a, b;
        a.setValue(QStringLiteral("X"), 1);
        a.setValue(QStringLiteral("Y"), 2);
        b.setValue(QStringLiteral("Y"), 20);
        b.setValue(QStringLiteral("Z"), 30);
        // assign overwrites names both records have (Y becomes 20), appends the new one (Z) and
        // keeps the rest; a null source changes nothing.
        a.assign(&b);
        a.assign(nullptr);
        QCOMPARE(a.getAsReadableString(QStringLiteral(";")), QStringLiteral("X=1;Y=20;Z=30"));
    }

    void idListText()
    {
        IdList list;
        // An empty list is written as -2e9, and that text reads back as an empty list.
        QCOMPARE(list.asString(), QStringLiteral("-2e9"));
        list.setAsString(QStringLiteral("-2e9"));
        QCOMPARE(list.count(), 0);
        list.add(3);
        list.add(17);
        list.add(5);
        // add keeps the order of first insertion and skips the second 3.
        list.add(3);
        QCOMPARE(list.asString(), QStringLiteral("3,17,5"));
        IdList copy;
        copy.setAsString(list.asString());
        QCOMPARE(copy.ids(), list.ids());
        // Parsing trims blanks, reads x as 0, drops the second 4 and drops -2000000000.
        copy.setAsString(QStringLiteral(" 4,x,4,-2000000000,9 "));
        QCOMPARE(copy.asString(), QStringLiteral("4,0,9"));
        // remove takes a value, not an index: 0 and 4 go, leaving 9.
        copy.remove(0);
        copy.remove(4);
        QCOMPARE(copy.asString(), QStringLiteral("9"));
    }

    void idListSlices_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        // getSlice(slice, size) returns up to size items starting at slice × size. Slice 1 of size
        // 2 over 1,2,3 is just 3, and slice 2 starts past the end and is empty.
        QTest::newRow("second slice") << "1,2,3" << 1 << 2 << "3";
        QTest::newRow("past the end") << "1,2,3" << 2 << 2 << "";
        QTest::newRow("first") << "1,2,3" << 0 << 2 << "1,2";
        // An empty list gives null for any slice.
        QTest::newRow("empty list") << "-2e9" << 0 << 2 << "null";
        QTest::newRow("empty list far") << "-2e9" << 5 << 2 << "null";
    }
    void idListSlices()
    {
        QFETCH(QString, list);
        QFETCH(int, slice);
        QFETCH(int, size);
        QFETCH(QString, expected);
        IdList ids;
        ids.setAsString(list);
        QCOMPARE(ids.getSlice(slice, size), expected);
    }

    void idListSliceCountAndMerge()
    {
        IdList ids;
        ids.setAsString(QStringLiteral("1,2,3"));
        // Three ids need 2 slices of size 2 and 1 slice of size 3.
        QCOMPARE(ids.getSliceCount(2), 2);
        QCOMPARE(ids.getSliceCount(3), 1);
        IdList other;
        other.setAsString(QStringLiteral("3,4,1,5"));
        // merge appends only the ids not already there, in the other list's order: 4 then 5.
        ids.merge(other);
        QCOMPARE(ids.asString(), QStringLiteral("1,2,3,4,5"));
    }

    void shuffle_data()
    {
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("remaining");
        // 0, or a size at least the count, keeps all five ids; 2 keeps two.
        QTest::newRow("zero keeps all") << 0 << 5;
        QTest::newRow("n keeps all") << 5 << 5;
        QTest::newRow("more keeps all") << 9 << 5;
        QTest::newRow("two") << 2 << 2;
    }
    void shuffle()
    {
        QFETCH(int, maxSize);
        QFETCH(int, remaining);
        IdList ids;
        ids.setAsString(QStringLiteral("1,2,3,4,5"));
        ids.shuffle(maxSize);
        QCOMPARE(ids.count(), remaining);
        // Whatever is kept must be among the ids 1 to 5.
        for (int i = 0; i < ids.count(); ++i)
            QVERIFY(ids.inList(ids.getItem(i)) && ids.getItem(i) >= 1 && ids.getItem(i) <= 5);
        // DataRecords keeps the same number of records under the same rule.
        DataRecords records;
        for (int i = 1; i <= 5; ++i)
            records.insert()->setValue(QStringLiteral("ID"), i);
        records.shuffle(maxSize);
        QCOMPARE(records.count(), remaining);
    }

    void shuffleReachesEveryOrder()
    {
        QSet<QString> orders;
        // 600 shuffles of three ids must reach all 3! = 6 orders.
        for (int i = 0; i < 600; ++i) {
            IdList ids;
            ids.setAsString(QStringLiteral("1,2,3"));
            ids.shuffle(0);
            orders.insert(ids.asString());
        }
        QCOMPARE(orders.size(), 6);
    }

    void sortRecords()
    {
        DataRecords records;
        const QStringList names = {QStringLiteral("в"), QStringLiteral("А"), QStringLiteral("б")};
        for (int i = 0; i < names.size(); ++i) {
            DataBinding* r = records.insert();
            // N is stored as the text 10, 6 and 2, so sortByInt must read it as numbers.
            r->setValue(QStringLiteral("N"), QString::number(10 - i * 4));
            r->setValue(QStringLiteral("S"), names[i]);
        }
        records.sortByInt(QStringLiteral("N"));
        QCOMPARE(records.items(0)->asInteger(QStringLiteral("N")), 2);
        QCOMPARE(records.items(2)->asInteger(QStringLiteral("N")), 10);
        // sortByStr puts the names in the order А, б, в.
        records.sortByStr(QStringLiteral("S"));
        QCOMPARE(records.items(0)->asString(QStringLiteral("S")), QStringLiteral("А"));
        QCOMPARE(records.items(2)->asString(QStringLiteral("S")), QStringLiteral("в"));
    }

    void translationTable()
    {
        TranslationTable t;
        // A missing code reads as 0 and counts as empty.
        QCOMPARE(t.getValue(42), 0);
        QVERIFY(t.isEmpty(42));
        t.setValue(42, 1);
        t.setValue(7, 2);
        // Setting code 42 again replaces its value, so two codes remain. indexOfCode gives the
        // position in insertion order: 7 is at 1.
        t.setValue(42, 5);
        QCOMPARE(t.count(), 2);
        QCOMPARE(t.getValue(42), 5);
        QCOMPARE(t.indexOfCode(7), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
