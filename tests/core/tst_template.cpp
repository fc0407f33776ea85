/*
 * Tests the report-template engine BasicReportExpert through its public calls. A template is
 * loaded from a byte stream that starts with a byte order mark, a string, a file or a compiled-in
 * resource, and marker lines split it into named details. A detail is rendered alone with
 * processDetail, or added to the report with process between beginOutput and endOutput. Values
 * given by bind or bindFile are read when a detail is rendered, and `<? ?>` expressions pick
 * between parts or pull in other details. The tests check rendered strings, error messages for
 * missing or repeated details, and the limit on runaway output.
 */
#include "core/base/ZarvicError.h"
#include "core/html/BasicReportExpert.h"
#include "core/text/AnsiCodec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

namespace {
// The template loaded by details and expressions. It has text before the first marker, a "#//"
// line, ITEM declared twice, and a NEVER detail after "#END######" that the tests expect never to
// be loaded. Every line ends in CRLF, and the expected strings depend on that.
const char* kTemplate =
    "before the first marker\r\n"
    "#HEADER####################\r\n"
    "<html><head><title><?_TITLE_?></title></head><body>\r\n"
    "#// a comment that never shows\r\n"
    "#ITEM###\r\n"
    "\r\n"
    "\r\n"
    "x<?NAME?>\r\n"
    "\r\n"
    "y\r\n"
    "#EMPTY####\r\n"
    "\r\n"
    "#SOURCES##\r\n"
    "src:<?STEP_ADDON?>\r\n"
    "#EXPR####\r\n"
    "<?if STEP_NO then [URL] else [PLAIN]?>|<?IF _GRAY_ then gray else white?>|<?if STEP_ADDON "
    "then [SOURCES]?>\r\n"
    "#URL###\r\n"
    "url <?STEP_NO?>\r\n"
    "#PLAIN###\r\n"
    "plain\r\n"
    "#LITERALS##\r\n"
    "<? COURSE ?>|<?COURSE?>|<!-- <?SLIDE_TITLE?> -->|<?[ MISSING ]?>|<?[url]?>\r\n"
    "#TERNARY##\r\n"
    "<?[PLAIN] ? yes : no?>|<?FLAG ? yes : no?>|<?if FLAG then if STEP_NO then a else b else "
    "c?>\r\n"
    "#TERNARY_ELSE##\r\n"
    "<?[EMPTY] ? yes : no?>|<?STEP_NO ? [URL] : [PLAIN]?>\r\n"
    "#FOOTER####\r\n"
    "</body></html>\r\n"
    "#ITEM###\r\n"
    "again <?NAME?>\r\n"
    "#END######\r\n"
    "#NEVER#\r\n"
    "not read\r\n"
    "#END#\r\n";

// Returns the rendered text of one detail without adding it to engine.report, so tests can compare
// it directly.
QString render(BasicReportExpert& engine, const QString& detail)
{
    return engine.processDetail(detail);
}
} // namespace

class TestTemplate : public QObject
{
    Q_OBJECT
private slots:
    void details()
    {
        BasicReportExpert engine;
        // The UTF-8 byte order mark in front of the text must not end up in any detail: HEADER and
        // the text before the first marker still render as expected.
        engine.loadTemplateFromStream(QByteArray("\xEF\xBB\xBF") + kTemplate);
        // A second marker of the same name starts the detail afresh, keeping its place.
        QCOMPARE(render(engine, QStringLiteral("ITEM")), QStringLiteral("again NAME"));
        // EMPTY holds a single empty line, which renders as an empty string.
        QCOMPARE(render(engine, QStringLiteral("EMPTY")), QString());
        // An empty detail name renders the text before the first marker, without its line ending.
        QCOMPARE(render(engine, QString()), QStringLiteral("before the first marker"));
        // Loading stops at "#END######", so the NEVER marker after it does not create a detail.
        QVERIFY(!engine.existsDetail(QStringLiteral("NEVER")));
        // Detail names are looked up without regard to case.
        QVERIFY(engine.existsDetail(QStringLiteral("header")));
        QVERIFY(
            engine.existsDetail(QStringLiteral(":HEADER"))); // full name with an empty templateName
        // A "#//" line inside a detail is dropped from its text.
        QVERIFY(!render(engine, QStringLiteral("HEADER")).contains(QLatin1String("comment")));
    }

    void leadingEmptyLinesVanish()
    {
        BasicReportExpert engine;
        engine.loadTemplateFromString(QStringLiteral("#A#\r\n\r\n\r\nx\r\n\r\ny\r\n#B#\r\n\r\n"));
        // Empty lines at the start of a detail are dropped, but empty lines between text lines are
        // kept. The final line ending is not part of the result. B holds only empty lines, so it
        // renders empty.
        QCOMPARE(render(engine, QStringLiteral("A")), QStringLiteral("x\r\n\r\ny"));
        QCOMPARE(render(engine, QStringLiteral("B")), QString());
    }

    // Each row gives a detail, values to bind, and the expected text. In EXPR, 0, "0", "", false
    // and a null QVariant pick the else part or nothing, and any other value picks the then part.
    // Both "if" and "IF" open a condition.
    void expressions_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QVariantMap>("bindings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("step 0, gray 0, no addon")
            << "EXPR" << QVariantMap{{"STEP_NO", 0}, {"_GRAY_", "0"}, {"STEP_ADDON", ""}}
            << "plain|white|";
        // An unbound name stands for itself, which is neither empty nor "0".
        QTest::newRow("step empty")
            << "EXPR" << QVariantMap{{"STEP_NO", ""}} << "plain|gray|src:STEP_ADDON";
        // With STEP_NO unbound, the condition reads the name itself, so [URL] is chosen and
        // renders "url STEP_NO".
        QTest::newRow("nothing bound")
            << "EXPR" << QVariantMap{} << "url STEP_NO|gray|src:STEP_ADDON";
        QTest::newRow("bound step and addon")
            << "EXPR" << QVariantMap{{"STEP_NO", 3}, {"STEP_ADDON", "<li>a</li>"}, {"_GRAY_", "1"}}
            << "url 3|gray|src:<li>a</li>";
        // Booleans and a null QVariant behave like the strings "0"/"1" and "" in the first row.
        QTest::newRow("booleans") << "EXPR"
                                  << QVariantMap{{"STEP_NO", false},
                                                 {"_GRAY_", true},
                                                 {"STEP_ADDON", QVariant()}}
                                  << "plain|gray|";
        // A name written with spaces, `<? COURSE ?>`, is output as the bare name and not looked
        // up. A field inside an HTML comment is still replaced. A missing detail turns into an
        // error text that names it, and `[url]` finds URL.
        QTest::newRow("literals") << "LITERALS" << QVariantMap{{"COURSE", "Кредиты"}}
                                  << "COURSE|Кредиты|<!-- SLIDE_TITLE -->|Обращение к "
                                     "несуществующему detail-у MISSING в шаблоне |url STEP_NO";
        // The else-part of the outer condition starts at the first "else".
        QTest::newRow("ternary, else") << "TERNARY" << QVariantMap{{"FLAG", "0"}, {"STEP_NO", 1}}
                                       << "yes|FLAG ? yes : no|b else c";
        // The [EMPTY] detail renders empty, so it counts as false, and STEP_NO 0 picks [PLAIN].
        QTest::newRow("ternary, empty detail and zero go to the else part")
            << "TERNARY_ELSE" << QVariantMap{{"STEP_NO", 0}} << "no|plain";
        QTest::newRow("ternary, a number goes to the then part")
            << "TERNARY_ELSE" << QVariantMap{{"STEP_NO", 2}} << "no|url 2";
        // With FLAG "1", the nested condition is evaluated and STEP_NO 1 picks "a". The `FLAG ?
        // yes : no` field is output as written in this row and in the "ternary, else" row.
        QTest::newRow("ternary, nested then")
            << "TERNARY" << QVariantMap{{"FLAG", "1"}, {"STEP_NO", 1}} << "yes|FLAG ? yes : no|a";
    }
    // Each row gets its own engine, so values bound in one row never carry into another.
    void expressions()
    {
        QFETCH(QString, detail);
        QFETCH(QVariantMap, bindings);
        QFETCH(QString, expected);
        BasicReportExpert engine;
        engine.loadTemplateFromStream(QByteArray("\xEF\xBB\xBF") + kTemplate);
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            engine.bind(it.key(), it.value());
        QCOMPARE(render(engine, detail), expected);
    }

    // N is read when ROW is processed, so the two rows show 1 and 2. The report then holds 5
    // entries: header, "1", "2", the warning for the first NOPE, and footer. The second NOPE adds
    // nothing, because warnIfDetailNotExists was turned off first.
    void valuesAreReadWhenRendered()
    {
        BasicReportExpert engine;
        engine.loadTemplateFromString(QStringLiteral(
            "#HEADER#\r\n<head></head><body>\r\n#ROW#\r\n<?N?>\r\n#FOOTER#\r\n</body>"));
        engine.bind(QStringLiteral("N"), 1);
        engine.beginOutput();
        engine.process(QStringLiteral("ROW"));
        engine.bind(QStringLiteral("N"), 2);
        engine.process(QStringLiteral("ROW"));
        engine.process(QStringLiteral("NOPE"));
        engine.warnIfDetailNotExists = false;
        engine.process(QStringLiteral("NOPE"));
        engine.endOutput();
        QCOMPARE(engine.report.size(), 5);
        QCOMPARE(engine.report.mid(1, 2), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(engine.report[3].startsWith(
            QStringLiteral("Обращение к несуществующему detail-у NOPE")));
        // No custom parts: the page is left as it is.
        QCOMPARE(engine.reportText(), QStringLiteral("<head></head><body>\r\n1\r\n2\r\n") +
                                          engine.report[3] + QStringLiteral("\r\n</body>\r\n"));
    }

    // In the result, the header's "</HEAD>" is replaced by customHeader, then the CUSTOMHEADER
    // detail, then "</head>". The CUSTOMFOOTER detail and then customFooter come before the
    // footer, whose "</BODY>" comes out as "</body>".
    void customHeaderAndFooter()
    {
        BasicReportExpert engine;
        engine.loadTemplateFromString(QStringLiteral(
            "#HEADER#\r\n<HTML><HEAD></HEAD><BODY>\r\n#CUSTOMHEADER#\r\n<style>h</style>\r\n"
            "#CUSTOMFOOTER#\r\n<p>f1</p>\r\n#FOOTER#\r\n</BODY></HTML>"));
        engine.customHeader = QStringLiteral("<meta>");
        engine.customFooter = QStringLiteral("<p>f0</p>");
        engine.beginOutput();
        engine.endOutput();
        QCOMPARE(engine.reportText(),
                 QStringLiteral("<HTML><HEAD><meta>\r\n<style>h</style>\r\n</head><BODY>\r\n"
                                "<p>f1</p>\r\n<p>f0</p>\r\n</body></HTML>\r\n"));
    }

    // Loading a missing file throws ZarvicError. Loading a text that declares A again throws with
    // a message naming A (the template name is empty here). B, which comes before A in that text,
    // stays loaded. "Row" and "ROW" clash because names ignore case.
    void errors()
    {
        BasicReportExpert engine;
        QVERIFY_THROWS_EXCEPTION(ZarvicError,
                                 engine.loadTemplate(QStringLiteral("/no/such/template.htm")));
        engine.loadTemplateFromString(QStringLiteral("#A#\r\na"));
        try {
            engine.loadTemplateFromString(QStringLiteral("#B#\r\nb\r\n#A#\r\na"));
            QFAIL("loading a detail twice must fail");
        } catch (const ZarvicError& e) {
            QCOMPARE(e.message(), QStringLiteral("Повторное создание detail-а A в шаблоне "));
        }
        QVERIFY(engine.existsDetail(QStringLiteral("B"))); // made before the failure
        BasicReportExpert cases;
        QVERIFY_THROWS_EXCEPTION(
            ZarvicError, cases.loadTemplateFromString(QStringLiteral("#Row#\r\na\r\n#ROW#\r\nb")));
    }

    // The file is written with AnsiCodec and read back as the same Cyrillic text. templateName
    // becomes the file's base name, and findDetail accepts the full name "page:a" in any case.
    // bindFile binds the whole file text; a missing file binds an empty value.
    void encodings()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/PAGE.htm");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(AnsiCodec::fromUnicode(QStringLiteral("#A#\r\nЭкзамен <?X?>")));
        file.close();
        BasicReportExpert engine;
        engine.loadTemplate(path);
        QCOMPARE(engine.templateName, QStringLiteral("PAGE"));
        QVERIFY(engine.findDetail(QStringLiteral("page:a"), true));
        QCOMPARE(render(engine, QStringLiteral("A")), QStringLiteral("Экзамен X"));
        engine.bindFile(QStringLiteral("X"), path);
        QCOMPARE(render(engine, QStringLiteral("A")),
                 QStringLiteral("Экзамен #A#\r\nЭкзамен <?X?>"));
        engine.bindFile(QStringLiteral("X"), dir.path() + QStringLiteral("/missing"));
        QCOMPARE(render(engine, QStringLiteral("A")), QStringLiteral("Экзамен "));
    }

    // Each listed resource must have text, and the CPROGRESS template must define every detail
    // listed below.
    void resourcesAreCompiledIn()
    {
        for (const char* name : {"CPROGRESS", "TPROGRESS", "TESTCARD", "COMMONCSS", "HELP0",
                                 "HELP1", "HELP2", "HELP3", "HELP4"})
            QVERIFY2(!resourceText(QLatin1String(name)).isEmpty(), name);
        BasicReportExpert engine;
        engine.loadTemplateFromResource(QStringLiteral("CPROGRESS"));
        for (const char* detail : {"HEADER", "SLIDE_QUESTION_HEADER", "SLIDE_QUESTION_HINT",
                                   "SLIDE_QUESTION_FOOTER", "SOURCES", "PROPS_SLIDE", "BASIC_SLIDE",
                                   "SOLUTION_SLIDE", "TESTING_HEADER", "TESTING_FOOTER", "FOOTER"})
            QVERIFY2(engine.existsDetail(QLatin1String(detail)), detail);
    }

    // Each row is a template whose full expansion grows without end or to an enormous size. The
    // page must start with the expected text and stay within kMaxOutput characters.
    void runawayTemplatesEnd_data()
    {
        QTest::addColumn<QByteArray>("templateText");
        QTest::addColumn<int>("bigValue");  // characters bound to BIG
        QTest::addColumn<QString>("start"); // what the page begins with
        QTest::newRow("a detail that refers to itself")
            << QByteArray("#A###\r\nx<?[A]?>\r\n") << 0 << QStringLiteral("xxxx");
        // Each detail uses the next twice: 2^30 copies of the last, unless the engine stops.
        QByteArray doubling;
        // For i from 0 to 29, detail Di renders D(i+1) twice. D0 would therefore expand to 2^30
        // copies of D30.
        for (int i = 0; i < 30; ++i)
            doubling += "#D" + QByteArray::number(i) + "###\r\n<?[D" + QByteArray::number(i + 1) +
                        "]?><?[D" + QByteArray::number(i + 1) + "]?>\r\n";
        QTest::newRow("details that double each other") << doubling + "#D30###\r\nleaf\r\n"
                                                        << 0 << QStringLiteral("leafleaf");
        // Ten doublings of a value of 100,000 characters: few evaluations, a page of 100 million.
        QTest::newRow("a large value doubled")
            << doubling.left(doubling.indexOf("#D10###")) + "#D10###\r\n<?BIG?>\r\n"
            << 100000 << QStringLiteral("bbbb");
    }
    // The row that starts with "#A" is rendered from A, and the others from D0. process adds one
    // entry, so report.last() is the page.
    void runawayTemplatesEnd()
    {
        QFETCH(QByteArray, templateText);
        QFETCH(int, bigValue);
        QFETCH(QString, start);
        BasicReportExpert engine;
        engine.loadTemplateFromStream(templateText);
        engine.bind(QStringLiteral("BIG"), QString(bigValue, QLatin1Char('b')));
        const QString name =
            templateText.startsWith("#A") ? QStringLiteral("A") : QStringLiteral("D0");
        engine.process(name);
        const QString page = engine.report.last();
        QVERIFY2(page.startsWith(start), qPrintable(page.left(40)));
        QVERIFY(page.size() <= BasicReportExpert::kMaxOutput);
        // The bound is per outermost call: the engine renders in full afterwards.
        engine.binding.setValue(QStringLiteral("N"), QStringLiteral("v"));
        QCOMPARE(engine.fieldValue(QStringLiteral("N")), QStringLiteral("v"));
        QCOMPARE(engine.fieldValue(QStringLiteral("if N then yes else no")), QStringLiteral("yes"));
    }
};

QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
