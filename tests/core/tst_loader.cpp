/*
 * Tests that load content packages into Content and check the result: the course, test, question,
 * act and document trees, the exam settings, image extraction, the rules for reading values from
 * the index XML, act lists, checker findings, queries and grades. The TestSupport helpers make the
 * packages. packFixture packs a named fixture, packIndex packs a given index text with its values
 * enciphered, and writeZip stores index.xml exactly as given, which lets rows hand raw bytes to
 * the reader. initTestCase opens the basic fixture once into m_global for the slots that read it,
 * and the other slots open their own Content. A failed load raises ZarvicError.
 */
#include "TestSupport.h"
#include "core/authoring/ContentChecker.h"
#include "core/base/ZarvicError.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// The XML declaration and the opening root tag. Every index built here appends a body to it and
// then closes root.
const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root>\n";

// Wraps a body into a whole index. For example, "<CAT .../>" becomes kHeader + "<CAT .../>" +
// "\n</root>\n".
QString indexOf(const QString& body)
{
    return QString::fromUtf8(kHeader) + body + QStringLiteral("\n</root>\n");
}
} // namespace

class TestLoader : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The path of the packed basic fixture. It is also opened again by slots that need a fresh
    // Content or a different load option.
    QString m_basic;
    std::unique_ptr<Content> m_global;

private slots:
    // Runs once before the slots. The temporary directory must be valid before any package is
    // written into it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        usePrivateTemp(m_dir.path());
        m_basic = packFixture(QStringLiteral("basic"), m_dir.path());
        m_global = std::make_unique<Content>();
        m_global->open(m_basic);
    }

    // The expected list is the whole courses tree in pre-order, so any node that is dropped, added
    // or moved fails the compare.
    void coursesTree()
    {
        const QStringList expected = {
            QStringLiteral(" [0]-[1] \"Банковское дело\""),
            QStringLiteral("  [0]-[2] \"Кредитование\""),
            QStringLiteral("   [1]-[10] \"Основы кредитования\""),
            QStringLiteral("    [100]-[100] \"Кредитный договор\""),
            QStringLiteral("     [101]-[100] \"Вводное слово\""),
            QStringLiteral("     [102]-[100] \"Вопросы обучения\""),
            QStringLiteral("      [105]-[1000] \"3.1\""),
            QStringLiteral("      [105]-[1001] \"3.2\""), // 9999 has no QUESTION: removed
            QStringLiteral("     [103]-[100] \"Список нормативных актов\""),
            QStringLiteral("      [7]-[502] \"\""),
            QStringLiteral("      [7]-[503] \"\""),
            QStringLiteral("      [7]-[504] \"\""),
            QStringLiteral("     [104]-[100] \"Заключение\""),
            QStringLiteral(
                "    [100]-[101] \"Залог\""), // HAS_PROPS only as a child element: no act list
            QStringLiteral("     [102]-[101] \"Вопросы обучения\""),
            QStringLiteral("      [105]-[1002] \"3.3\""),
            QStringLiteral(" [1]-[11] \"Курс без папки\""), // its folder 77 does not exist
        };
        QCOMPARE(m_global->courses.getTree(false), expected);
        LiveTreeNode* intro = m_global->courses.find(101, 100);
        // The theme body keeps its CR LF pair and its markup exactly as stored.
        QCOMPARE(intro->data().asString(QStringLiteral("BODY")),
                 QStringLiteral("<p>Вводное слово темы</p>\r\n<p>Вторая строка</p>"));
        // getAsReadableString joins NAME=value pairs with the given separator, in the order the
        // record holds them.
        QCOMPARE(m_global->courses.find(1, 10)->data().getAsReadableString(QStringLiteral(";")),
                 QStringLiteral("OID=1.843;NAME=Основы кредитования;NOTES=Курс для операционистов;"
                                "INTRO=<p>Добро пожаловать</p>;AUTHOR=Иванова А. П."));
    }

    // Questions whose test section does not exist are gathered under one fallback section with id
    // 0, placed after the real sections.
    void testsTreeWithFallbackSection()
    {
        const QStringList expected = {
            QStringLiteral(" [0]-[1] \"Аттестация\""),
            QStringLiteral("  [1]-[20] \"Итоговый тест\""),
            QStringLiteral("   [100]-[200] \"Договор\""),
            QStringLiteral("    [105]-[1000] \"3.1\""),
            QStringLiteral("   [100]-[0] \"Вне аналитики\""), // made once for both missing sections
            QStringLiteral("    [105]-[1001] \"3.2\""),
            QStringLiteral("    [105]-[1002] \"3.3\""),
        };
        QCOMPARE(m_global->tests.getTree(false), expected);
    }

    void questionValues()
    {
        LiveTreeNode* q = m_global->findQuestion(1000);
        QVERIFY(q);
        QCOMPARE(q->data().asString(QStringLiteral("QUESTION")),
                 QStringLiteral("Кто подписывает кредитный договор?\r\n1) Только заемщик\r\n2) "
                                "Заемщик и банк\r\n3) Нотариус"));
        // ANSWER is read back as an integer from the record.
        QCOMPARE(q->data().asInteger(QStringLiteral("ANSWER")), 2);
        // An empty SOLUTION attribute hides the SOLUTION child element.
        QCOMPARE(m_global->findQuestion(1002)->data().asString(QStringLiteral("SOLUTION")),
                 QString());
        // Course questions carry a copy of the question's record, entries in the same order.
        LiveTreeNode* inCourse = m_global->courses.find(105, 1000);
        QCOMPARE(inCourse->data().getAsReadableString(QStringLiteral(";")),
                 q->data().getAsReadableString(QStringLiteral(";")));
        // The act list is stored as the record's entry at position 7, so the order of entries in
        // the record is part of what is checked.
        QCOMPARE(q->data().nameAt(7), QStringLiteral("ACTLIST"));
    }

    void actLists()
    {
        // Question: items with SUBJ 2 or 3 that it cites, with their paths; SUBJ 1 is not listed.
        QCOMPARE(m_global->findQuestion(1000)->data().asString(QStringLiteral("ACTLIST")),
                 QStringLiteral("<li><a href=\"doc://15813#part2\">Гражданский кодекс РФ -- Закон "
                                "о банках п. 3</a></li>\r\n"
                                "<li>Гражданский кодекс РФ -- Закон о банках -- Статья 10. "
                                "Отчетность абз. 2</li>"));
        // Question 1001 cites nothing that is listed, so its ACTLIST is empty, not missing.
        QCOMPARE(m_global->findQuestion(1001)->data().asString(QStringLiteral("ACTLIST")),
                 QString());
        // Theme: one item per cited act (SUBJ 2), its used children as pieces.
        QCOMPARE(m_global->courses.find(103, 100)->data().asString(QStringLiteral("ACTLIST")),
                 QStringLiteral(
                     "<li><a href=\"doc://15813#part2\">Гражданский кодекс РФ -- Закон о банках "
                     "<a href=\"doc://15813#st5\">Статья 5</a></a></li>"));
        // The last list built leaves its articles on the act items.
        QCOMPARE(m_global->findAct(502)->data().asString(QStringLiteral("ARTICLE")),
                 QStringLiteral("ст. 5"));
        QCOMPARE(m_global->findAct(510)->data().asString(QStringLiteral("ARTICLE")),
                 QStringLiteral("абз. 2"));
    }

    void examAndConfig()
    {
        // The exam method and the conditions come from the fixture's EXAM settings.
        QCOMPARE(int(m_global->examMethod), int(etCourse));
        QVERIFY(!m_global->trainingConditions.skipping);
        QCOMPARE(m_global->testingConditions.timeLimit, 20);
        QCOMPARE(m_global->testingConditions.attempts, 2);
        QVERIFY(m_global->testingConditions.Random);
        QCOMPARE(m_global->scale.excellent, 85);
        QCOMPARE(m_global->config.asInteger(QStringLiteral("SINCE")), 42034);
        QCOMPARE(m_global->config.asString(QStringLiteral("TITLE")),
                 QStringLiteral("Банковское дело=2015"));
        // The basic fixture holds courses, tests and documents, so all three checks hold.
        QVERIFY(m_global->isCourseContent() && m_global->isTestContent() &&
                m_global->isDocContent());
    }

    void imagesExtracted()
    {
        // The image entry is written under imagesDir. No .blb file and no Blob directory are left
        // there after the load.
        QVERIFY(QFileInfo(m_global->imagesDir + QStringLiteral("/Image/91.gif")).isFile());
        QVERIFY(QDir(m_global->imagesDir)
                    .entryList(QStringList{QStringLiteral("*.blb")}, QDir::Files)
                    .isEmpty());
        QVERIFY(!QFileInfo::exists(m_global->imagesDir + QStringLiteral("/Blob")));
    }

    void packedIndexUsesCharacterReferences()
    {
        // The packer writes index.xml as the first zip entry.
        const auto entries = readZip(m_basic);
        QCOMPARE(entries.first().first, QStringLiteral("index.xml"));
        const QByteArray index = entries.first().second;
        QVERIFY(index.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
        // Line breaks inside values are written as character references, not as raw bytes.
        QVERIFY(index.contains("&#13;&#10;"));
        QVERIFY(!index.contains("Кто подписывает")); // enciphered
    }

    // The index holds one course folder and nothing else. Every setting takes its default, and
    // since there is no course, the content does not count as course content.
    void examDefaultsAndEmptyDescriptor()
    {
        const QString pkg =
            packIndex(indexOf(QStringLiteral("<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"x\"/>")),
                      m_dir.path(), QStringLiteral("noexam"));
        Content g;
        g.open(pkg);
        QCOMPARE(int(g.examMethod), int(etCourse));
        QVERIFY(g.trainingConditions.skipping && g.trainingConditions.hints &&
                g.testingConditions.skipping);
        QCOMPARE(g.testingConditions.attempts, 3);
        QCOMPARE(g.scale.basis, 2);
        QCOMPARE(g.scale.poor, 50);
        QCOMPARE(g.config.count(), 0);
        QVERIFY(!g.isCourseContent());
    }

    // EXAM_METHOD 258 is 0x102, which reads as 2. A non-number attempts value reads as 0. In NAME,
    // XML turns &amp;#13;&amp;#10; into "&#13;&#10;", which the loader then turns into CR LF. In
    // the CDATA only &#9; becomes a tab, while &#09; and &#32; stay as text. For CAT 3 the NAME
    // attribute wins over the NAME child element.
    void valueRules()
    {
        // Character references in attribute and CDATA texts; "&#09;" is not the plain form of 9.
        const QString pkg =
            packIndex(indexOf(QStringLiteral(
                          "<EXAM EXAM_METHOD=\"258\" TESTING_ATTEMPS=\"x\" SCALE_BASIS=\" 5\"/>"
                          "<CAT CAT_ID=\"1\" NAME=\"a&amp;#13;&amp;#10;b\"/>"
                          "<CAT CAT_ID=\"2\"><NAME><![CDATA[c&#9;d&#09;e&#32;f]]></NAME></CAT>"
                          "<CAT CAT_ID=\"3\" NAME=\"attr\"><NAME>child</NAME></CAT>")),
                      m_dir.path(), QStringLiteral("values"));
        Content g;
        g.open(pkg);
        QCOMPARE(int(g.examMethod), 2); // low 8 bits
        QCOMPARE(g.testingConditions.attempts, 0);
        QCOMPARE(g.docs.find(0, 1)->text(), QStringLiteral("a\r\nb"));
        QCOMPARE(g.docs.find(0, 2)->text(), QStringLiteral("c\td&#09;e&#32;f"));
        QCOMPARE(g.docs.find(0, 3)->text(), QStringLiteral("attr"));
    }

    // A value is the text as stored: a byte-order mark at its start is a character like any other.
    void byteOrderMarksAreKept_data()
    {
        // Each row places the mark's UTF-8 bytes at a different spot in the value. The expected
        // column shows the mark kept exactly there.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("packed"); // through our packer, or the index written as it is
        // U+FEFF, the character the expected values are built from.
        const QString mark(QChar(0xFEFF));
        QTest::newRow("attribute") << QByteArray("<CAT CAT_ID=\"1\" NAME=\"\xEF\xBB\xBFимя\"/>")
                                   << mark + QStringLiteral("имя") << false;
        QTest::newRow("CDATA")
            << QByteArray("<CAT CAT_ID=\"1\"><NAME><![CDATA[\xEF\xBB\xBFимя]]></NAME></CAT>")
            << mark + QStringLiteral("имя") << false;
        QTest::newRow("two marks")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"\xEF\xBB\xBF\xEF\xBB\xBFx\"/>")
            << mark + mark + QStringLiteral("x") << false;
        QTest::newRow("a mark alone")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"\xEF\xBB\xBF\"/>") << mark << false;
        QTest::newRow("inside") << QByteArray("<CAT CAT_ID=\"1\" NAME=\"и\xEF\xBB\xBFмя\"/>")
                                << QStringLiteral("и") + mark + QStringLiteral("мя") << false;
        // The same value as the attribute row, but sent through packIndex, so it is enciphered on
        // the way in.
        QTest::newRow("packed attribute")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"\xEF\xBB\xBFимя\"/>")
            << mark + QStringLiteral("имя") << true;
    }
    void byteOrderMarksAreKept()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        QFETCH(bool, packed);
        // The raw rows go through writeZip, so the reader gets the bytes exactly as written in the
        // row.
        const QByteArray index = QByteArray(kHeader) + record + "\n</root>\n";
        QString pkg = m_dir.path() + QStringLiteral("/mark.zarviccontent");
        if (packed)
            pkg = packIndex(QString::fromUtf8(index), m_dir.path(), QStringLiteral("mark-packed"));
        else
            writeZip(pkg, {{QStringLiteral("index.xml"), index}});
        Content g;
        g.open(pkg);
        QVERIFY(g.docs.find(0, 1));
        QCOMPARE(g.docs.find(0, 1)->text(), expected);
    }

    // XML 1.0 allows tab, line feed, carriage return, U+0020-U+D7FF, U+E000-U+FFFD and
    // U+10000-U+10FFFF; an index with any other character is not well-formed.
    void charactersOutsideXmlFailTheLoad_data()
    {
        // Every row but the last must make the load fail.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("loads");
        QTest::newRow("U+FFFE in an attribute")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"a\xEF\xBF\xBEz\"/>") << false;
        QTest::newRow("U+FFFF in an attribute")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"a\xEF\xBF\xBFz\"/>") << false;
        QTest::newRow("U+0001 inside CDATA")
            << QByteArray("<CAT CAT_ID=\"1\"><NAME><![CDATA[a\x01z]]></NAME></CAT>") << false;
        QTest::newRow("U+001F in an attribute")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"a\x1F\"/>") << false;
        QTest::newRow("U+0000 in text")
            << QByteArrayLiteral("<CAT CAT_ID=\"1\"><NAME>a\0b</NAME></CAT>") << false;
        QTest::newRow("a lone surrogate written as UTF-8")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"a\xED\xA0\x80z\"/>") << false;
        QTest::newRow("malformed UTF-8")
            << QByteArray("<CAT CAT_ID=\"1\" NAME=\"a\xC3(b\"/>") << false;
        // Long ASCII runs are checked eight bytes at a time: a bad byte at every place of a word.
        for (int at = 0; at < 16; ++at) {
            // A run of 40 ASCII letters with one bad byte at offset 8 + at. Offsets 8 to 23 cover
            // every place in the second and third eight-byte words.
            QByteArray name(40, 'A');
            name[8 + at] = '\x0B';
            QTest::addRow("U+000B at %d of an ASCII run", at)
                << "<CAT CAT_ID=\"1\"><NAME>" + name + "</NAME></CAT>" << false;
        }
        // Every allowed kind together: tab, CR LF, U+FFFD and the first and last characters above
        // U+FFFF. This row must load.
        QTest::newRow("tab, line breaks, U+FFFD, U+10000 and U+10FFFF")
            << QByteArray("<CAT "
                          "CAT_ID=\"1\"><NAME>"
                          "a\tb\r\nc\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF</NAME></CAT>")
            << true;
    }
    void charactersOutsideXmlFailTheLoad()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, loads);
        const QString pkg = m_dir.path() + QStringLiteral("/chars.zarviccontent");
        writeZip(pkg,
                 {{QStringLiteral("index.xml"), QByteArray(kHeader) + record + "\n</root>\n"}});
        Content g;
        // For a row that loads, it is enough that the CAT node exists.
        if (loads) {
            g.open(pkg);
            QVERIFY(g.docs.find(0, 1));
            return;
        }
        // A rejected index must raise ZarvicError whose message starts with the damaged-file text.
        // The message is shown if the check fails.
        try {
            g.open(pkg);
            QFAIL("the index loaded");
        } catch (const ZarvicError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Файл обновления был поврежден")),
                     qPrintable(error.message()));
        }
        // After a failed load, no node from the bad index is left in docs.
        QVERIFY(!g.docs.find(0, 1));
    }

    // What the reader accepts beyond the letter of the format (docs/package-format.md).
    void leniencies_data()
    {
        // Each row is read through writeZip, and the NAME text must come out as expected.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("expected");
        // Only blanks surround the CDATA, so they are dropped and the value is the CDATA alone.
        QTest::newRow("blank text around a CDATA section")
            << QByteArray("<CAT CAT_ID=\"1\"><NAME>\n  <![CDATA[x y]]>\n</NAME></CAT>")
            << QStringLiteral("x y");
        // Text inside the nested element B is left out; the text around it is joined.
        QTest::newRow("a value element with a nested element: its own text only")
            << QByteArray("<CAT CAT_ID=\"1\"><NAME>a<B>b</B>c</NAME></CAT>")
            << QStringLiteral("ac");
    }
    void leniencies()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        const QString pkg = m_dir.path() + QStringLiteral("/lenient.zarviccontent");
        writeZip(pkg,
                 {{QStringLiteral("index.xml"), QByteArray(kHeader) + record + "\n</root>\n"}});
        Content g;
        g.open(pkg);
        QVERIFY(g.docs.find(0, 1));
        QCOMPARE(g.docs.find(0, 1)->text(), expected);
    }

    // Integers with blanks, tabs, line breaks or no-break spaces around them read as the number.
    void integersWithBlanksAround_data()
    {
        // Each row puts 5 in TESTING_TIMELIMIT with different blanks around it, and the load must
        // read 5.
        QTest::addColumn<QByteArray>("exam");
        QTest::newRow("tab and line break in an attribute")
            << QByteArray("<EXAM TESTING_TIMELIMIT=\"\t5\n\"/>");
        QTest::newRow("no-break spaces") << QByteArray("<EXAM TESTING_TIMELIMIT=\"\xC2\xA0"
                                                       "5\xC2\xA0\"/>");
        QTest::newRow("line breaks in an element")
            << QByteArray("<EXAM><TESTING_TIMELIMIT>\r\n\t5\r\n</TESTING_TIMELIMIT></EXAM>");
    }
    void integersWithBlanksAround()
    {
        QFETCH(QByteArray, exam);
        const QString pkg = m_dir.path() + QStringLiteral("/blanks.zarviccontent");
        writeZip(pkg, {{QStringLiteral("index.xml"), QByteArray(kHeader) + exam + "\n</root>\n"}});
        Content g;
        g.open(pkg);
        QCOMPARE(g.testingConditions.timeLimit, 5);
    }

    void integerForms_data()
    {
        // The value goes into a TESTING_TIMELIMIT attribute. Anything that is not a whole int with
        // an optional sign and blanks reads as 0.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << QStringLiteral("40") << 40;
        QTest::newRow("negative") << QStringLiteral("-12") << -12;
        QTest::newRow("leading zeros") << QStringLiteral("007") << 7;
        QTest::newRow("plus sign") << QStringLiteral("+7") << 7;
        QTest::newRow("blanks around") << QStringLiteral(" 5 ") << 5;
        QTest::newRow("largest int") << QStringLiteral("2147483647") << 2147483647;
        // One past the largest int overflows, and the result is 0, not a wrapped number.
        QTest::newRow("beyond int") << QStringLiteral("2147483648") << 0;
        QTest::newRow("fraction") << QStringLiteral("1.5") << 0;
        QTest::newRow("minus alone") << QStringLiteral("-") << 0;
        QTest::newRow("digits and text") << QStringLiteral("12a") << 0;
        QTest::newRow("empty") << QString() << 0;
        // XML reads this as "&#50;", which is not turned into a digit, so the value is not a
        // number and reads as 0.
        QTest::newRow("character reference") << QStringLiteral("&amp;#50;") << 0;
    }
    void integerForms()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The value is enciphered by packIndex, so these rules hold for enciphered attributes too.
        const QString pkg =
            packIndex(indexOf(QStringLiteral("<EXAM TESTING_TIMELIMIT=\"%1\"/>").arg(value)),
                      m_dir.path(), QStringLiteral("integer"));
        Content g;
        g.open(pkg);
        QCOMPARE(g.testingConditions.timeLimit, expected);
    }

    void tolerantAndStrictLoadsAgree()
    {
        // The strict load reads enciphered values on a fast path; the tolerant one, which checks
        // every value for the author tools, goes the general way. Both must build the same trees.
        const QString pkg = packIndex(
            indexOf(
                QStringLiteral(
                    "<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"f\"/><COURSE COURSE_ID=\"2\" "
                    "CFOLD_ID=\"1\" NAME=\"c\"/>"
                    "<COURSETHEME SECT_ID=\"3\" COURSE_ID=\"2\" NAME=\"t\" HAS_INTRO=\"1\" "
                    "HAS_OUTRO=\"1\">"
                    "<INTRO><![CDATA[Строка&#9;с табуляцией\nи вторая строка]]></INTRO>"
                    "<OUTRO><![CDATA[%1]]></OUTRO></COURSETHEME>"
                    "<QUESTION QST_ID=\"4\" OID=\"4.1\" ANSWER=\"2\" "
                    "QUESTION=\"Вопрос?&#13;&#10;1) да&#13;&#10;2) нет\">"
                    "<SLIDE><![CDATA[<p>Слайд</p>]]></SLIDE><SLIDE_HINT></SLIDE_HINT></QUESTION>")
                    .arg(QStringLiteral("Длинный текст заключения. ").repeated(400))),
            m_dir.path(), QStringLiteral("paths"));
        // Loads the package with the given option and concatenates the full dumps, records
        // included, of the five trees, so the two loads can be compared line for line.
        auto trees = [&](bool tolerant) {
            Content g;
            LoadOptions options;
            options.tolerant = tolerant;
            g.open(pkg, options);
            QStringList lines;
            for (LiveTree* tree : {&g.courses, &g.tests, &g.DCT, &g.questions, &g.docs})
                lines += tree->getTree(true);
            return lines;
        };
        const QStringList strict = trees(false);
        QCOMPARE(strict, trees(true));
        // The theme's INTRO is stored as BODY, with &#9; turned into a tab, on the strict path as
        // well.
        QVERIFY(
            strict.join(QLatin1Char('\n')).contains(QStringLiteral("BODY=Строка\tс табуляцией")));
        QVERIFY(strict.join(QLatin1Char('\n')).contains(QStringLiteral("QUESTION=Вопрос?")));
        // The basic sample as well.
        Content a, b;
        LoadOptions tolerant;
        tolerant.tolerant = true;
        a.open(m_basic);
        b.open(m_basic, tolerant);
        // The basic fixture must also load the same way on both paths.
        QCOMPARE(a.questions.getTree(true), b.questions.getTree(true));
        QCOMPARE(a.courses.getTree(true), b.courses.getTree(true));
    }

    void manyValuesDecipheredAhead()
    {
        // Enough enciphered values for the workers that decipher ahead of the walk, with values
        // the walk must read itself: character references, an empty value, a value in pieces,
        // and themes whose pages are not read.
        QString body = QStringLiteral("<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"f\"/><COURSE "
                                      "COURSE_ID=\"2\" CFOLD_ID=\"1\" NAME=\"c\"/>");
        // 40 themes. Every 7th theme names course 99, which does not exist. Every 3rd has
        // HAS_INTRO=0, so its INTRO is present but not read.
        for (int t = 1; t <= 40; ++t)
            body += QStringLiteral("<COURSETHEME SECT_ID=\"%1\" COURSE_ID=\"%2\" NAME=\"t\" "
                                   "HAS_INTRO=\"%3\" HAS_QUESTIONS=\"1\">"
                                   "<INTRO><![CDATA[Введение темы %1]]></INTRO></COURSETHEME>")
                        .arg(t)
                        .arg(t % 7 == 0 ? 99 : 2) // a theme of an unknown course is dropped unread
                        .arg(t % 3 == 0 ? 0 : 1);
        // 700 questions. The slide length grows with q % 50, every 5th hint is empty, and SOLUTION
        // is split into a CDATA piece and plain text. Each question is linked to theme q % 40 + 1.
        for (int q = 1; q <= 700; ++q) {
            body +=
                QStringLiteral(
                    "<QUESTION QST_ID=\"%1\" OID=\"%1\" ANSWER=\"1\" QUESTION=\"Вопрос "
                    "%1?&#13;&#10;1) да\">"
                    "<SLIDE><![CDATA[<p>Слайд %1&#9;%2</p>]]></SLIDE><SLIDE_HINT>%3</SLIDE_HINT>"
                    "<SOLUTION><![CDATA[Решение ]]>%1</SOLUTION></QUESTION>"
                    "<C2Q COURSE_ID=\"2\" SECT_ID=\"%4\" QST_ID=\"%1\"/>")
                    .arg(q)
                    .arg(QStringLiteral("текст ").repeated(q % 50))
                    .arg(q % 5 == 0 ? QString() : QStringLiteral("Подсказка"))
                    .arg(q % 40 + 1);
        }
        const QString pkg = packIndex(indexOf(body), m_dir.path(), QStringLiteral("many"));
        Content strict, tolerant;
        LoadOptions options;
        options.tolerant = true;
        strict.open(pkg);
        tolerant.open(pkg, options);
        QCOMPARE(strict.questions.getTree(true), tolerant.questions.getTree(true));
        QCOMPARE(strict.courses.getTree(true), tolerant.courses.getTree(true));
        QCOMPARE(strict.questions.root()->childrenCount(), 700);
        // For q = 345, 345 % 50 = 45, so the slide holds 45 repeats, with &#9; turned into a tab.
        QCOMPARE(strict.findQuestion(345)->data().asString(QStringLiteral("SLIDE")),
                 QStringLiteral("<p>Слайд 345\t%1</p>").arg(QStringLiteral("текст ").repeated(45)));
        // The two pieces of SOLUTION join into one value.
        QCOMPARE(strict.findQuestion(345)->data().asString(QStringLiteral("SOLUTION")),
                 QStringLiteral("Решение 345"));
    }

    void valueThatDoesNotDecipherStopsTheWalkThere()
    {
        // The error comes from the first value in index order that does not decipher, with the
        // records before it built, however far ahead the values were deciphered.
        QString body;
        // 600 questions, each with a QUESTION and a SLIDE child in CDATA.
        for (int q = 1; q <= 600; ++q)
            body +=
                QStringLiteral(
                    "<QUESTION QST_ID=\"%1\" OID=\"%1\"><QUESTION><![CDATA[Вопрос %1]]></QUESTION>"
                    "<SLIDE><![CDATA[Слайд]]></SLIDE></QUESTION>")
                    .arg(q);
        const QString pkg = packIndex(indexOf(body), m_dir.path(), QStringLiteral("short-many"));
        // The index is read back out of the package so its enciphered bytes can be edited in
        // place.
        QByteArray index = readZip(pkg).constFirst().second;
        // Two questions get a body no longer than the salt in place of their enciphered text.
        for (int q : {450, 520}) {
            const qsizetype at = index.indexOf("QST_ID=\"" + QByteArray::number(q) + "\"");
            // The first CDATA after the id belongs to that question's QUESTION child. Its contents
            // are replaced by the base64 of 11 bytes.
            const qsizetype start = index.indexOf("<![CDATA[", at) + 9;
            index.replace(start, index.indexOf("]]>", start) - start,
                          QByteArray(11, 'x').toBase64());
        }
        // The edited index is written back as is, without packing it again.
        writeZip(pkg, {{QStringLiteral("index.xml"), index}});
        Content g;
        try {
            g.open(pkg);
            QFAIL("no error for a value that does not decipher");
        } catch (const ZarvicError& e) {
            // The message must be the one for the first bad value in index order, question 450,
            // not 520.
            QCOMPARE(e.message(),
                     QStringLiteral("First portion of data is shorter then chaos length"));
        }
        // Questions 1-450 are in the tree: node 450 has its OID, which is read before its bad
        // child value. Question 520 is never reached.
        QCOMPARE(g.questions.root()->childrenCount(), 450);
        QCOMPARE(g.questions.root()->children(449)->data().asString(QStringLiteral("OID")),
                 QStringLiteral("450"));
        // Question 449, the last question before the bad value, has its SLIDE, so the earlier
        // records are complete.
        QCOMPARE(g.questions.root()->children(448)->data().asString(QStringLiteral("SLIDE")),
                 QStringLiteral("Слайд"));
    }

    void actListEdgeCases()
    {
        // Empty and blank names and articles, an article cited twice by one question, items of
        // other classes in the path, a missing item, a duplicate id, children linked to their
        // own document or to the item's at their bookmark.
        const QString pkg = packIndex(
            indexOf(QStringLiteral(
                "<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"f\"/><COURSE COURSE_ID=\"10\" CFOLD_ID=\"1\" "
                "NAME=\"c\"/>"
                "<COURSETHEME SECT_ID=\"100\" COURSE_ID=\"10\" NAME=\"t\" HAS_PROPS=\"1\"/>"
                "<COURSETHEME SECT_ID=\"101\" COURSE_ID=\"10\" NAME=\"t2\" HAS_PROPS=\"1\"/>"
                "<C2P COURSE_ID=\"10\" SECT_ID=\"100\" DCT_ID=\"2\" ARTICLE=\" ст. 5 \"/><C2P "
                "COURSE_ID=\"10\" SECT_ID=\"100\" DCT_ID=\"3\"/>"
                "<C2P COURSE_ID=\"10\" SECT_ID=\"100\" DCT_ID=\"4\"/><C2P COURSE_ID=\"10\" "
                "SECT_ID=\"100\" DCT_ID=\"6\"/>"
                "<C2P COURSE_ID=\"10\" SECT_ID=\"100\" DCT_ID=\"99\"/><C2P COURSE_ID=\"10\" "
                "SECT_ID=\"101\" DCT_ID=\"5\"/>"
                "<C2P COURSE_ID=\"10\" SECT_ID=\"101\" DCT_ID=\"7\"/><C2P COURSE_ID=\"10\" "
                "SECT_ID=\"101\" DCT_ID=\"2\"/>"
                "<QUESTION QST_ID=\"1\" OID=\"1\"/><QUESTION QST_ID=\"2\" OID=\"2\"/>"
                "<Q2P QST_ID=\"1\" DCT_ID=\"4\" ARTICLE=\"  \"/><Q2P QST_ID=\"1\" DCT_ID=\"3\" "
                "ARTICLE=\"п. 1\"/>"
                "<Q2P QST_ID=\"1\" DCT_ID=\"3\" ARTICLE=\"п. 2\"/><Q2P QST_ID=\"1\" DCT_ID=\"2\" "
                "ARTICLE=\"\"/>"
                "<Q2P QST_ID=\"1\" DCT_ID=\"8\" ARTICLE=\"x\"/><Q2P QST_ID=\"2\" DCT_ID=\"6\" "
                "ARTICLE=\"абз. 3 \"/>"
                "<Q2P QST_ID=\"2\" DCT_ID=\"5\" ARTICLE=\"с\"/><Q2P QST_ID=\"2\" DCT_ID=\"77\"/>"
                "<DCT DCT_ID=\"1\" PARENT_ID=\"0\" FULLNAME=\"\" SUBJ=\"3\"/>"
                "<DCT DCT_ID=\"2\" PARENT_ID=\"1\" FULLNAME=\" Закон \" SUBJ=\"2\" DOC_ID=\"15\" "
                "BOOKMARK=\"b2\"/>"
                "<DCT DCT_ID=\"3\" PARENT_ID=\"2\" FULLNAME=\"Статья 5\" NAME=\"Статья 5\" "
                "SUBJ=\"3\" DOC_ID=\"15\" BOOKMARK=\"st5\"/>"
                "<DCT DCT_ID=\"4\" PARENT_ID=\"2\" NAME=\"Статья 6\" FULLNAME=\"\" SUBJ=\"3\"/>"
                "<DCT DCT_ID=\"6\" PARENT_ID=\"3\" FULLNAME=\"Пункт\" SUBJ=\"3\" DOC_ID=\"16\"/>"
                "<DCT DCT_ID=\"5\" PARENT_ID=\"0\" FULLNAME=\"Письмо\" SUBJ=\"1\" DOC_ID=\"17\"/>"
                "<DCT DCT_ID=\"7\" PARENT_ID=\"5\" NAME=\"Закон2\" FULLNAME=\"Закон 2\" SUBJ=\"2\" "
                "BOOKMARK=\"bm\"/>"
                "<DCT DCT_ID=\"8\" PARENT_ID=\"7\" FULLNAME=\"ст 8\" SUBJ=\"3\" DOC_ID=\"18\"/>"
                "<DCT DCT_ID=\"3\" PARENT_ID=\"0\" FULLNAME=\"Дубль\" SUBJ=\"2\" DOC_ID=\"19\"/>")),
            m_dir.path(), QStringLiteral("actedges"));
        Content g;
        g.open(pkg);
        const QString ACTLIST = QStringLiteral("ACTLIST");
        // Names are joined with " -- " as stored, blanks included. The empty name of item 1 and
        // the padded " Закон " give "--  Закон". For DCT 3, which is cited twice, one line shows
        // only п. 2. Item 4 has no DOC_ID and gets no link. Item 8's path leaves out item 5, whose
        // SUBJ is 1. The blank article of item 4 adds nothing.
        QCOMPARE(
            g.findQuestion(1)->data().asString(ACTLIST),
            QStringLiteral(
                "<li><a href=\"doc://15#b2\">--  Закон</a></li>\r\n"
                "<li><a href=\"doc://15#st5\">--  Закон  -- Статья 5 п. 2</a></li>\r\n"
                "<li>--  Закон  --</li>\r\n<li><a href=\"doc://18\">Закон 2 -- ст 8 x</a></li>"));
        // Question 2 cites item 6, whose path runs through the first DCT 3 record, not the
        // duplicate. The trailing blank of its article is dropped. Item 5, with SUBJ 1, and the
        // missing item 77 give no lines.
        QCOMPARE(g.findQuestion(2)->data().asString(ACTLIST),
                 QStringLiteral(
                     "<li><a href=\"doc://16\">--  Закон  -- Статья 5 -- Пункт абз. 3</a></li>"));
        // The course is found by tagItem, and each theme's act list by tagThemeActs and the theme
        // id.
        LiveTreeNode* course = g.courses.find(tagItem, 10);
        // In theme 100 the act (item 2) holds its cited children 3 and 4 as pieces joined by "; ".
        // Item 6 and the missing item 99 do not appear.
        QCOMPARE(course->find(tagThemeActs, 100)->data().asString(ACTLIST),
                 QStringLiteral("<li><a href=\"doc://15#b2\">--  Закон  <a "
                                "href=\"doc://15#st5\">Статья 5</a>; Статья 6</a></li>"));
        // In theme 101 item 2 comes before item 7, although the links list 7 first. Item 7 has a
        // bookmark but no DOC_ID, so it gets no link, and item 5 is left out.
        QCOMPARE(
            course->find(tagThemeActs, 101)->data().asString(ACTLIST),
            QStringLiteral("<li><a href=\"doc://15#b2\">--  Закон</a></li>\r\n<li>Закон 2</li>"));
    }

    void wrongKeyReadsNothingUseful()
    {
        // A package written with other keys: the descriptor does not decipher.
        qputenv("ZARVIC_DESCRIPTOR_KEY", "Other");
        // The key is reloaded after the variable changes, so the package is packed with the other
        // key.
        ContentKeys::reload();
        const QString pkg =
            packFixture(QStringLiteral("basic"), m_dir.path() + QStringLiteral("/other"));
        // The normal key is restored before the open, so the load uses its own key. This also
        // keeps the changed key from reaching later slots.
        qunsetenv("ZARVIC_DESCRIPTOR_KEY");
        ContentKeys::reload();
        Content g;
        g.open(pkg);
        // A descriptor that does not decipher leaves no course content. It raises no error.
        QVERIFY(!g.isCourseContent());
        const QStringList findings = ContentChecker::check(pkg);
        QVERIFY(findings.first().startsWith(QStringLiteral("LOCATION: ")));
    }

    void unsafeEntriesAreNotExtracted()
    {
        const QString pkg = m_dir.path() + QStringLiteral("/unsafe.zarviccontent");
        const QByteArray index = QByteArray(kHeader) + "</root>";
        // The four entries above the last two try to land outside imagesDir. "./Image/ok.gif"
        // names a place inside it.
        writeZip(pkg, {{QStringLiteral("../escape.txt"), "x"},
                       {QStringLiteral("/abs.txt"), "x"},
                       {QStringLiteral("C:/drive.txt"), "x"},
                       {QStringLiteral("Image\\..\\..\\up.txt"), "x"},
                       {QStringLiteral("./Image/ok.gif"), "gif"},
                       {QStringLiteral("index.xml"), index}});
        Content g;
        g.open(pkg);
        // The safe entry is written, with the "./" dropped, under Image.
        QCOMPARE(readFile(g.imagesDir + QStringLiteral("/Image/ok.gif")), QByteArray("gif"));
        QVERIFY(!QFileInfo::exists(g.imagesDir + QStringLiteral("/../escape.txt")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/abs.txt")));
        QVERIFY(!QFileInfo::exists(g.imagesDir + QStringLiteral("/../up.txt")));
        const QStringList findings = ContentChecker::check(pkg);
        // For this package the checker reports four findings.
        QCOMPARE(findings.size(), 4);
    }

    void checkReportsWhatTheLoaderDrops()
    {
        // Each finding starts with the record kind and its key fields, followed by ":".
        const QStringList findings = ContentChecker::check(m_basic);
        const QString all = findings.join(QLatin1Char('\n'));
        for (const char* expected :
             {"COURSE CFOLD_ID=77 COURSE_ID=11:", "COURSETHEME COURSE_ID=99 SECT_ID=102:",
              "C2Q COURSE_ID=10 SECT_ID=105 QST_ID=1002:",
              "C2Q COURSE_ID=10 SECT_ID=100 QST_ID=9999:",
              "C2P COURSE_ID=10 SECT_ID=101 DCT_ID=502:", "T2Q TEST_ID=20 SECT_ID=777 QST_ID=1001:",
              "T2Q TEST_ID=21 SECT_ID=200 QST_ID=1002:", "Q2P QST_ID=4242 DCT_ID=501:",
              "C2P SECT_ID=100 DCT_ID=504:", "QUESTION QST_ID=1002:", "DOC DOC_ID=300:"})
            QVERIFY2(all.contains(QString::fromUtf8(expected)), expected);
        // The basic fixture gives 12 findings in all; the list above names 11 of them.
        QCOMPARE(findings.size(), 12);
    }

    void queries()
    {
        // The training tree holds only folders and courses.
        auto training = m_global->getTraining();
        QCOMPARE(training->getTree(false),
                 QStringList({QStringLiteral(" [0]-[1] \"Банковское дело\""),
                              QStringLiteral("  [0]-[2] \"Кредитование\""),
                              QStringLiteral("   [1]-[10] \"Основы кредитования\""),
                              QStringLiteral(" [1]-[11] \"Курс без папки\"")}));
        // getCourse builds a tree whose one top-level node is the course.
        auto course = m_global->getCourse(10);
        QCOMPARE(course->root()->childrenCount(), 1);
        QCOMPARE(course->getFirst()->id().toInt(), 10);
        QCOMPARE(course->nodeCount(),
                 11); // themes, their children and questions; no act references
        // An unknown course gives an empty tree, not a null pointer.
        QCOMPARE(m_global->getCourse(12345)->nodeCount(), 0);
        QCOMPARE(m_global->getTest(20)->nodeCount(), 6);
        QVERIFY(m_global->getDoc(255));
        QVERIFY(!m_global->getDoc(1));

        // 1000 is added twice. 4242 appears only in a Q2P link that the loader drops.
        IdList errors;
        errors.add(1000);
        errors.add(1000);
        errors.add(4242);
        auto advice = m_global->getAdvice(errors);
        // The advice tree holds the path of the act cited by question 1000: 500, then 502, then
        // 510.
        QCOMPARE(advice->getTree(false),
                 QStringList({QStringLiteral(" [0]-[500] \"ГК\""),
                              QStringLiteral("  [0]-[502] \"Закон о банках\""),
                              QStringLiteral("   [0]-[510] \"Статья 10\"")}));
        // The weight lands on 502, not on its ancestor 500.
        QCOMPARE(advice->find(0, 502)->weight(), 1.0);
        QCOMPARE(advice->find(0, 500)->weight(), 0.0);
        QCOMPARE(m_global->getAdvice(IdList())->nodeCount(), 0);
        IdList props;
        props.add(503);
        QCOMPARE(m_global->getProps(props)->nodeCount(), 3);
    }

    // Each row gives a rate and a basis. The scale is built with poor at 50 for basis 2 and at 40
    // otherwise, plus 60 and 85.
    void grades_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("basis");
        QTest::addColumn<int>("grade");
        // With basis 2, 49 is below poor 50, and 50 passes, so the limit itself counts as reached.
        QTest::newRow("49 fails") << 49 << 2 << int(gtNotPassed);
        QTest::newRow("50 passes") << 50 << 2 << int(gtPassed);
        QTest::newRow("basis 0") << 100 << 0 << int(gtNone);
        // With basis 5, each limit begins its grade: 39 is poor, 40 weak, 60 good and 85
        // excellent.
        QTest::newRow("poor") << 39 << 5 << int(gtPoor);
        QTest::newRow("weak") << 40 << 5 << int(gtWeak);
        QTest::newRow("good") << 60 << 5 << int(gtGood);
        QTest::newRow("excellent") << 85 << 5 << int(gtExcellent);
    }
    void grades()
    {
        QFETCH(int, rate);
        QFETCH(int, basis);
        QFETCH(int, grade);
        // Scale is filled in the order basis, poor, then the two higher limits.
        QCOMPARE(int(gradeOf(rate, Scale{basis, basis == 2 ? 50 : 40, 60, 85})), grade);
    }

    void gradeNamesAndColours()
    {
        QCOMPARE(gradeName(gtGood), QStringLiteral("хорошо"));
        // A value with no name gets a fallback text that includes the number.
        QCOMPARE(gradeName(9), QStringLiteral("Неизвестная оценка 9"));
        QCOMPARE(gradeColor(gtPoor), 0xFF0000u);
        // gtPassed with bit 0x80 added still maps to 0x0000FF.
        QCOMPARE(gradeColor(gtPassed | 0x80), 0x0000FFu);
        QCOMPARE(gradeColor(gtGood), 0u);
    }

    // A document is described by its full name, or by its short name when the full name is
    // empty, with its author and issuer; describing it leaves the record as it is, so the tree,
    // the card and the search all show the same.
    void documentDescriptions_data()
    {
        // Each row gives a document id, its expected description and title, and the NAME the
        // record must still hold.
        QTest::addColumn<int>("docId");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortName");
        // The padded full name is trimmed and quoted. An author and issuer of "-" are not shown.
        QTest::newRow("full name, no author") << 1 << "\"Закон о банках\""
                                              << "Закон о банках"
                                              << "Закон";
        QTest::newRow("full name and issuer") << 2 << "\"Положение о кассе\", Банк России"
                                              << "Положение о кассе"
                                              << "Положение";
        QTest::newRow("empty full name: the short name")
            << 3 << "\"Письмо 12-Т\", Иванов И. И., Банк России"
            << "Письмо 12-Т"
            << "Письмо 12-Т";
        // A full name of blanks counts as empty. The trimmed short name is used, while NAME keeps
        // its blanks.
        QTest::newRow("blank full name: the short name") << 4 << "\"Памятка\""
                                                         << "Памятка"
                                                         << " Памятка ";
        // With no names, only the issuer remains and the title is empty.
        QTest::newRow("no names") << 5 << "Банк России"
                                  << ""
                                  << "";
    }
    void documentDescriptions()
    {
        QFETCH(int, docId);
        QFETCH(QString, description);
        QFETCH(QString, title);
        QFETCH(QString, shortName);
        // static, so the package is packed once, on the first row, and reused by the later rows.
        static const QString package = packIndex(
            indexOf(QStringLiteral(
                "<CAT CAT_ID=\"1\" NAME=\"Акты\"/>"
                "<DOC DOC_ID=\"1\" CAT_ID=\"1\" NAME=\"Закон\" FULLNAME=\" Закон о банках \" "
                "AUTHOR=\"-\" ISSUER=\"-\"/>"
                "<DOC DOC_ID=\"2\" CAT_ID=\"1\" NAME=\"Положение\" FULLNAME=\"Положение о кассе\" "
                "ISSUER=\"Банк России\" FILETYPE=\"PDF\"/>"
                "<DOC DOC_ID=\"3\" CAT_ID=\"1\" NAME=\"Письмо 12-Т\" FULLNAME=\"\" "
                "AUTHOR=\"Иванов И. И.\" ISSUER=\"Банк России\" FILETYPE=\"DOC\"/>"
                "<DOC DOC_ID=\"4\" CAT_ID=\"1\" NAME=\" Памятка \" FULLNAME=\"  \"/>"
                "<DOC DOC_ID=\"5\" CAT_ID=\"1\" ISSUER=\"Банк России\"/>")),
            m_dir.path(), QStringLiteral("descriptions"));
        Content g;
        g.open(package);
        LiveTreeNode* doc = g.getDoc(docId);
        QVERIFY(doc);
        DataBinding& record = doc->data();
        // describeDoc is called twice, and the second result must match the first.
        QCOMPARE(describeDoc(record), description);
        QCOMPARE(describeDoc(record), description); // the tree's, then the card's
        // Describing the document leaves the stored NAME as it was.
        QCOMPARE(record.asString(QStringLiteral("NAME")), shortName);
        QCOMPARE(docTitle(record), title);
    }

    void largePackageLoadsFast()
    {
        // 20,000 questions citing 5,000 act items, with course and test links.
        QString body;
        // One course folder, one course, one test folder and one test hold everything that
        // follows.
        body += QStringLiteral("<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"f\"/><COURSE COURSE_ID=\"1\" "
                               "CFOLD_ID=\"1\" NAME=\"c\"/>"
                               "<TESTFOLDER TFOLD_ID=\"1\" NAME=\"t\"/><TEST TEST_ID=\"1\" "
                               "TFOLD_ID=\"1\" NAME=\"t\"/>");
        // 50 course themes, each with questions and act lists, plus a test section of the same id.
        for (int t = 1; t <= 50; ++t)
            body += QStringLiteral("<COURSETHEME SECT_ID=\"%1\" COURSE_ID=\"1\" NAME=\"t\" "
                                   "HAS_QUESTIONS=\"1\" HAS_PROPS=\"1\"/>"
                                   "<TESTSECTION SECT_ID=\"%1\" TEST_ID=\"1\" NAME=\"s\"/>")
                        .arg(t);
        // Items 1-100 are top-level acts with SUBJ 2. Each later item d is an article with SUBJ 3
        // under act d % 100 + 1; for example, d = 250 goes under 51.
        for (int d = 1; d <= 5000; ++d)
            body += QStringLiteral("<DCT DCT_ID=\"%1\" PARENT_ID=\"%2\" FULLNAME=\"Акт %1\" "
                                   "SUBJ=\"%3\" DOC_ID=\"%1\"/>")
                        .arg(d)
                        .arg(d > 100 ? d % 100 + 1 : 0)
                        .arg(d > 100 ? 3 : 2);
        // Question q cites item q % 5000 + 1 and is linked to theme q % 50 + 1 in both the course
        // and the test.
        for (int q = 1; q <= 20000; ++q) {
            const int theme = q % 50 + 1;
            body += QStringLiteral("<QUESTION QST_ID=\"%1\" OID=\"%1\" ANSWER=\"1\"/>"
                                   "<Q2P QST_ID=\"%1\" DCT_ID=\"%2\" ARTICLE=\"ст. %1\"/>"
                                   "<C2Q COURSE_ID=\"1\" SECT_ID=\"%3\" QST_ID=\"%1\"/>"
                                   "<T2Q TEST_ID=\"1\" SECT_ID=\"%3\" QST_ID=\"%1\"/>")
                        .arg(q)
                        .arg(q % 5000 + 1)
                        .arg(theme);
            // Every 40th question also gives its theme an act link, 500 in all.
            if (q % 40 == 0)
                body += QStringLiteral("<C2P COURSE_ID=\"1\" SECT_ID=\"%1\" DCT_ID=\"%2\"/>")
                            .arg(theme)
                            .arg(q % 5000 + 1);
        }
        const QString pkg = packIndex(indexOf(body), m_dir.path(), QStringLiteral("large"));
        Content g;
        QElapsedTimer timer;
        timer.start();
        g.open(pkg);
        const qint64 ms = timer.elapsed();
        // Prints the load time so it can be followed over runs.
        qInfo("loaded 20,000 questions and 5,000 act items in %lld ms", ms);
        QCOMPARE(g.questions.root()->childrenCount(), 20000);
        // Each theme gets 20000 / 50 = 400 questions, and the node found by tag 102 and id 1 must
        // hold all of theme 1's.
        QCOMPARE(g.courses.find(102, 1)->childrenCount(), 400);
        // Question 5000 cites item 5000 % 5000 + 1 = 1, a top-level act with SUBJ 2, so its list
        // is not empty.
        QVERIFY(!g.findQuestion(5000)->data().asString(QStringLiteral("ACTLIST")).isEmpty());
        // The bound catches loading that grows faster than the package.
        QVERIFY2(ms < timeBound(1500), "loading is not linear");
    }
};

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_loader.moc"
