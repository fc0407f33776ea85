#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/model/DataBinding.h"
#include "core/model/DataRecords.h"
#include "core/model/IdList.h"
#include "core/model/TranslationTable.h"

#include <QTest>

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Random::seed(7); }

    void bindingKeepsOrderAndCase()
    {
        DataBinding d;
        d.SetValue(QStringLiteral("A"), 1);
        d.SetValue(QStringLiteral("B"), QStringLiteral("x"));
        d.SetValue(QStringLiteral("a"), 2);
        d.SetValue(QStringLiteral("A"), 3);
        QCOMPARE(d.Count(), 3);
        QCOMPARE(d.NameAt(0), QStringLiteral("A"));
        QCOMPARE(d.ValueAt(0).toInt(), 3);
        QCOMPARE(d.AsInteger(QStringLiteral("a")), 2);
        QVERIFY(d.IsEmpty(QStringLiteral("missing")));
        QVERIFY(!d.GetValue(QStringLiteral("missing")).isValid());
        d.SetValue(QStringLiteral("N"), Variants::null());
        QVERIFY(d.IsEmpty(QStringLiteral("N")));
        QCOMPARE(d.AsString(QStringLiteral("N")), QString());
    }

    void asInteger_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12")) << 12;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 0;
        QTest::newRow("unassigned") << QVariant() << 0;
        QTest::newRow("null") << Variants::null() << 0;
        QTest::newRow("list") << QVariant(QVariantList{1, 2}) << 0;
        QTest::newRow("half to even down") << QVariant(62.5) << 62;
        QTest::newRow("half to even up") << QVariant(87.5) << 88;
        QTest::newRow("fraction text") << QVariant(QStringLiteral("2.6")) << 3;
        QTest::newRow("out of range") << QVariant(QStringLiteral("99999999999")) << 0;
    }
    void asInteger()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        DataBinding d;
        d.SetValue(QStringLiteral("V"), value);
        QCOMPARE(d.AsInteger(QStringLiteral("V")), expected);
    }

    void textForms()
    {
        DataBinding d;
        d.SetValue(QStringLiteral("A"), 1);
        d.SetValue(QStringLiteral("B"), QStringLiteral("x"));
        d.SetValue(QStringLiteral("E"), QString());
        QCOMPARE(d.GetAsReadableString(QStringLiteral(";")), QStringLiteral("A=1;B=x;E="));
        QCOMPARE(d.GetAsStrings(), QStringList({QStringLiteral("A=1"), QStringLiteral("B=x")}));
        d.SetValue(QStringLiteral("T"), QStringLiteral("two\r\nlines  \r\n"));
        QCOMPARE(d.GetAsReadableString(QStringLiteral("|")),
                 QStringLiteral("A=1|B=x|E=|T=two|lines"));
    }

    void assignMerges()
    {
        DataBinding a, b;
        a.SetValue(QStringLiteral("X"), 1);
        a.SetValue(QStringLiteral("Y"), 2);
        b.SetValue(QStringLiteral("Y"), 20);
        b.SetValue(QStringLiteral("Z"), 30);
        a.Assign(&b);
        a.Assign(nullptr);
        QCOMPARE(a.GetAsReadableString(QStringLiteral(";")), QStringLiteral("X=1;Y=20;Z=30"));
    }

    void idListText()
    {
        IdList list;
        QCOMPARE(list.AsString(), QStringLiteral("-2e9"));
        list.SetAsString(QStringLiteral("-2e9"));
        QCOMPARE(list.Count(), 0);
        list.Add(3);
        list.Add(17);
        list.Add(5);
        list.Add(3);
        QCOMPARE(list.AsString(), QStringLiteral("3,17,5"));
        IdList copy;
        copy.SetAsString(list.AsString());
        QCOMPARE(copy.ids(), list.ids());
        copy.SetAsString(QStringLiteral(" 4,x,4,-2000000000,9 "));
        QCOMPARE(copy.AsString(), QStringLiteral("4,0,9"));
        copy.Remove(0);
        copy.Delete(4);
        QCOMPARE(copy.AsString(), QStringLiteral("9"));
    }

    void idListSlices_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("second slice") << "1,2,3" << 1 << 2 << "3";
        QTest::newRow("past the end") << "1,2,3" << 2 << 2 << "";
        QTest::newRow("first") << "1,2,3" << 0 << 2 << "1,2";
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
        ids.SetAsString(list);
        QCOMPARE(ids.GetSlice(slice, size), expected);
    }

    void idListSliceCountAndMerge()
    {
        IdList ids;
        ids.SetAsString(QStringLiteral("1,2,3"));
        QCOMPARE(ids.GetSliceCount(2), 2);
        QCOMPARE(ids.GetSliceCount(3), 1);
        IdList other;
        other.SetAsString(QStringLiteral("3,4,1,5"));
        ids.Merge(other);
        QCOMPARE(ids.AsString(), QStringLiteral("1,2,3,4,5"));
    }

    void shuffle_data()
    {
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("remaining");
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
        ids.SetAsString(QStringLiteral("1,2,3,4,5"));
        ids.Shuffle(maxSize);
        QCOMPARE(ids.Count(), remaining);
        for (int i = 0; i < ids.Count(); ++i)
            QVERIFY(ids.InList(ids.GetItem(i)) && ids.GetItem(i) >= 1 && ids.GetItem(i) <= 5);
        DataRecords records;
        for (int i = 1; i <= 5; ++i)
            records.Insert()->SetValue(QStringLiteral("ID"), i);
        records.Shuffle(maxSize);
        QCOMPARE(records.Count(), remaining);
    }

    void shuffleReachesEveryOrder()
    {
        QSet<QString> orders;
        for (int i = 0; i < 600; ++i) {
            IdList ids;
            ids.SetAsString(QStringLiteral("1,2,3"));
            ids.Shuffle(0);
            orders.insert(ids.AsString());
        }
        QCOMPARE(orders.size(), 6);
    }

    void sortRecords()
    {
        DataRecords records;
        const QStringList names = {QStringLiteral("в"), QStringLiteral("А"), QStringLiteral("б")};
        for (int i = 0; i < names.size(); ++i) {
            DataBinding* r = records.Insert();
            r->SetValue(QStringLiteral("N"), QString::number(10 - i * 4));
            r->SetValue(QStringLiteral("S"), names[i]);
        }
        records.SortByInt(QStringLiteral("N"));
        QCOMPARE(records.Items(0)->AsInteger(QStringLiteral("N")), 2);
        QCOMPARE(records.Items(2)->AsInteger(QStringLiteral("N")), 10);
        records.SortByStr(QStringLiteral("S"));
        QCOMPARE(records.Items(0)->AsString(QStringLiteral("S")), QStringLiteral("А"));
        QCOMPARE(records.Items(2)->AsString(QStringLiteral("S")), QStringLiteral("в"));
    }

    void translationTable()
    {
        TranslationTable t;
        QCOMPARE(t.GetValue(42), 0);
        QVERIFY(t.IsEmpty(42));
        t.SetValue(42, 1);
        t.SetValue(7, 2);
        t.SetValue(42, 5);
        QCOMPARE(t.Count(), 2);
        QCOMPARE(t.GetValue(42), 5);
        QCOMPARE(t.IndexOfCode(7), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
