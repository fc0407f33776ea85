/*
 * Data-driven Qt tests fix the behaviour of the plain-text helpers. They cover counting and
 * cutting out numbered answer options, case-insensitive INI access, conversions between text and
 * HTML, URL splitting and decoding, one-line labels, day-number dates and Russian count nouns.
 * Each `_data` slot fills rows that the slot of the same name fetches and checks with QCOMPARE, so
 * a new case is one more row. initTestCase switches to the C locale before any test, so date and
 * number formatting do not depend on the host machine.
 */
#include "core/learning/FormatCount.h"
#include "core/text/AnswerOptions.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QLocale>
#include <QTest>

using namespace zarvic::core;

class TestTextUtils : public QObject
{
    Q_OBJECT
private slots:
    // The default locale is set once before every other slot; shortDate and the digit grouping
    // checked at the end read it.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void countOptions_data()
    {
        // The expected count is the highest marker that opens a line, not the number of options
        // found. A lone '5)' counts 5, and a lone Cyrillic 'е)', the sixth letter, counts 6.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("digits") << "Вопрос?\r\n1) а\r\n2) б\r\n3) в" << 3;
        QTest::newRow("cyrillic") << "Вопрос?\r\nа) да\r\nб) нет" << 2;
        QTest::newRow("cyrillic upper") << "Вопрос?\r\nА) да\r\nБ) нет\r\nВ) может быть" << 3;
        // Latin markers are accepted in both cases and may be mixed within one question.
        QTest::newRow("latin both cases") << "Q\na) x\nB) y\nc) z\nD) w" << 4;
        QTest::newRow("indented, LF only") << "Q\n   5) five" << 5;
        // A bare CR separates lines just as CRLF and LF do.
        QTest::newRow("lone CR ends a line") << "Q\r2) two" << 2;
        QTest::newRow("six") << "Q\r\nе) six" << 6;
        QTest::newRow("exactly one option") << "Вопрос?\r\n1) единственный ответ" << 1;
        // Neither the seventh letter nor the digit 7 is a marker, so a question with only those
        // has no options.
        QTest::newRow("seventh letter is not an option") << "Q\r\nж) seven\r\n7) seven" << 0;
        // A marker counts only at the start of a line, after optional blanks; markers inside a
        // sentence give 0.
        QTest::newRow("marker inside a line") << "Choose 1) or 2)" << 0;
        QTest::newRow("none") << "Вопрос без вариантов" << 0;
    }
    void countOptions()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        // The global-scope qualifier calls the library function rather than this slot of the same
        // name.
        QCOMPARE(::countOptions(text), count);
    }

    void optionParts()
    {
        const QString text = QStringLiteral(
            "Кто подписывает?\r\nВторая строка\r\n1) заемщик\r\n  2) банк\r\n3) оба");
        // For option n the class holds the digit plus the nth Cyrillic and Latin letter in both
        // cases; for 7 only the digit remains.
        QCOMPARE(optionMarkerClass(1), QStringLiteral("[1аАaA]"));
        QCOMPARE(optionMarkerClass(7), QStringLiteral("7"));
        // The stem is everything before the first option line, without the line break before it; a
        // text with no options has a null stem.
        QCOMPARE(questionStem(text), QStringLiteral("Кто подписывает?\r\nВторая строка"));
        QCOMPARE(questionStem(QStringLiteral("без вариантов")), QString());
        // The stem ends before the last line of option 1.
        QCOMPARE(questionStem(QStringLiteral("Q\r\na) x\r\nA) y")), QStringLiteral("Q\r\na) x"));
        // The option keeps its leading blanks and stops at the next line break; a number with no
        // matching line gives a null string.
        QCOMPARE(extractOption(text, 2), QStringLiteral("  2) банк"));
        QCOMPARE(extractOption(text, 3), QStringLiteral("3) оба"));
        QCOMPARE(extractOption(text, 4), QString());
        // The chosen option's line is wrapped in the given tag, and every CRLF in the whole text
        // becomes <br> so the result can be shown as HTML.
        QCOMPARE(
            tagOption(text, 2, QStringLiteral("b")),
            QStringLiteral(
                "Кто подписывает?<br>Вторая строка<br>1) заемщик<br><b>2) банк</b><br>3) оба"));
    }

    // Section and value names ignore letter case, as profile files on the format's home platform.
    void iniNamesIgnoreCase()
    {
        IniFile ini(QByteArray("[Results]\r\nCount=3\r\n[Other]\r\nx=1\r\n"));
        QCOMPARE(ini.value(QStringLiteral("RESULTS"), QStringLiteral("count")),
                 QStringLiteral("3"));
        QVERIFY(ini.contains(QStringLiteral("results"), QStringLiteral("COUNT")));
        // A name that differs only in case updates the existing key and takes the new spelling,
        // while the section header keeps its own. A new key is appended at the end of its section,
        // before the next section, as the expected bytes show.
        ini.setValue(QStringLiteral("RESULTS"), QStringLiteral("best"), QStringLiteral("90"));
        ini.setValue(QStringLiteral("results"), QStringLiteral("COUNT"), QStringLiteral("4"));
        QCOMPARE(ini.bytes(), QByteArray("[Results]\r\nCOUNT=4\r\nbest=90\r\n[Other]\r\nx=1\r\n"));
    }

    void htmlText_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // CRLF, LF and a lone CR each become one <br>.
        QTest::newRow("line breaks") << "LineBreaksToHtml"
                                     << "a\r\nb\nc\rd"
                                     << "a<br>b<br>c<br>d";
        // Text that already holds markup, even an upper-case <BR>, is returned untouched; only
        // plain text gets its breaks converted.
        QTest::newRow("html stays") << "TextToHtml"
                                    << "<p>a</p>\r\nb"
                                    << "<p>a</p>\r\nb";
        QTest::newRow("BR counts as html") << "TextToHtml"
                                           << "a<BR>\r\nb"
                                           << "a<BR>\r\nb";
        QTest::newRow("text gets breaks") << "TextToHtml"
                                          << "a\r\nb"
                                          << "a<br>b";
        // Tags are removed and entities are decoded regardless of case. &nbsp; turns into a plain
        // space, and a '>' that belongs to no tag stays.
        QTest::newRow("strip") << "StripTags"
                               << "x -> <b>y</b> &AMP; &nbsp;z"
                               << "x -> y &  z";
        // An unclosed tag removes everything from its '<' to the end.
        QTest::newRow("strip unclosed") << "StripTags"
                                        << "a <b c"
                                        << "a ";
        // A tag ends at its first '>', and a '<' inside it opens nothing, so the second '>' is
        // kept as text.
        QTest::newRow("strip a tag holding '<'") << "StripTags"
                                                 << "<a<b>>x"
                                                 << ">x";
        // Each tag costs once, not once more for every character after it.
        QTest::newRow("strip 300,000 tags") << "StripTags" << QString("<i>a</i>").repeated(300000)
                                            << QString(300000, QLatin1Char('a'));
        // <br> becomes CRLF and entities are decoded.
        QTest::newRow("to text") << "HtmlToText"
                                 << "a<br>b &amp; c"
                                 << "a\r\nb & c";
        // Block tags match in any case; in the expected text each closing block ends a line, <li>
        // leaves a leading space, and the source CRLF between the blocks is gone.
        QTest::newRow("to text blocks") << "HtmlToText"
                                        << "<p>x</P>\r\n<li>y</LI>"
                                        << "x\r\n y\r\n";
        // The result is one trimmed line, with block boundaries turned into a single space; &nbsp;
        // alone counts as blank, so that row gives an empty line.
        QTest::newRow("to line") << "HtmlToLine"
                                 << "  <p>a</p><div>b</div> "
                                 << "a b";
        QTest::newRow("to line empty") << "HtmlToLine"
                                       << "<p> </p>&nbsp;"
                                       << "";
        // '+' becomes a space and each valid %XX becomes the character of that byte value.
        // Malformed or cut-off escapes and %00 are dropped. Bytes are not joined as UTF-8, so
        // %D0%9F stays two Latin-1 characters.
        QTest::newRow("url decode")
            << "UrlDecode"
            << "a+b%2Bc%41%zz%00!%D0%9F%4" << QString::fromUtf16(u"a b+cA!\u00D0\u009F");
    }
    void htmlText()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        // Any function name not listed falls through to urlDecode.
        if (function == QLatin1String("LineBreaksToHtml"))
            actual = lineBreaksToHtml(input);
        else if (function == QLatin1String("TextToHtml"))
            actual = textToHtml(input);
        else if (function == QLatin1String("StripTags"))
            actual = stripTags(input);
        else if (function == QLatin1String("HtmlToText"))
            actual = htmlToText(input);
        else if (function == QLatin1String("HtmlToLine"))
            actual = htmlToLine(input);
        else
            actual = urlDecode(input);
        QCOMPARE(actual, expected);
    }

    // Labels of trees and lists: one line, cut at the given length.
    void oneLine_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << 10 << QString();
        QTest::newRow("blanks only") << QString(" \r\n\t ") << 10 << QString();
        // Runs of blanks, tabs and line breaks collapse to one space and the ends are trimmed
        // before the length is measured.
        QTest::newRow("breaks and runs become one space")
            << QString("  a\r\n\r\nb\t\tc  ") << 10 << QString("a b c");
        QTest::newRow("exactly the length") << QString("abcdefghij") << 10 << QString("abcdefghij");
        // A longer text is cut to maxChars - 1 characters plus an ellipsis: 11 letters at limit 10
        // give 9 letters and '…'.
        QTest::newRow("one over") << QString("abcdefghijk") << 10
                                  << QString::fromUtf16(u"abcdefghi\u2026");
        // After collapsing, the ninth character is the blank, which is dropped before the
        // ellipsis, leaving eight letters.
        QTest::newRow("cut after a blank")
            << QString("abcdefgh  ijk") << 10 << QString::fromUtf16(u"abcdefgh\u2026");
        QTest::newRow("trailing blanks do not count")
            << QString("abcdefghij \r\n") << 10 << QString("abcdefghij");
        // A cut after nine UTF-16 units would keep only the high half of the emoji, so the cut
        // moves back in front of the whole pair.
        QTest::newRow("a pair of surrogates is not split")
            << QString::fromUtf16(u"abcdefgh\U0001F600xyz") << 10
            << QString::fromUtf16(u"abcdefgh\u2026");
    }
    void oneLine()
    {
        QFETCH(QString, input);
        QFETCH(int, maxChars);
        QFETCH(QString, expected);
        QCOMPARE(::oneLine(input, maxChars), expected);
    }

    void splitUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("parts"); // protocol, host, port, path, query, anchor
        QTest::newRow("full") << "p://h:80/a/b?x=1#y"
                              << QStringList{"p", "h", "80", "a/b", "x=1", "y"};
        // With a slash after the number, the number is the host and the path is empty; without
        // one, the number is the path and the host is empty.
        QTest::newRow("doc with slash")
            << "doc://15813/#part2" << QStringList{"doc", "15813", "", "", "", "part2"};
        QTest::newRow("doc without slash")
            << "doc://15813" << QStringList{"doc", "", "", "15813", "", ""};
        QTest::newRow("doc anchor")
            << "doc://15813#part2" << QStringList{"doc", "", "", "15813", "", "part2"};
        // Three slashes give an empty host, and the path loses its leading slash.
        QTest::newRow("file") << "file:///_IMG_/1.gif"
                              << QStringList{"file", "", "", "_IMG_/1.gif", "", ""};
        // Without a scheme, the first '#' starts the anchor, and a later '?' stays inside it
        // rather than starting a query.
        QTest::newRow("no scheme") << "a/b#c?d" << QStringList{"", "", "", "a/b", "", "c?d"};
    }
    void splitUrl()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, parts);
        const UrlParts p = ::splitUrl(url);
        QCOMPARE(QStringList({p.protocol, p.host, p.port, p.path, p.query, p.anchor}), parts);
    }

    void dates()
    {
        // Dates are day counts with the time of day as the fraction: this date is day 42034, +0.5
        // is 12:00 and +0.25 is 06:00.
        const double day = dateTimeToDays(QDateTime(QDate(2015, 1, 30), QTime(0, 0)));
        QCOMPARE(day, 42034.0);
        // Zero stands for no date and prints as an empty string.
        QCOMPARE(dateTimeToText(0), QString());
        QCOMPARE(dateTimeToText(day + 0.5),
                 shortDate(QDate(2015, 1, 30)) + QStringLiteral(" 12:00"));
        // A whole day prints only the date, and a value under one day (9/24 + 5/1440) prints only
        // the time, 09:05.
        QCOMPARE(dateTimeToText(day), shortDate(QDate(2015, 1, 30)));
        QCOMPARE(dateTimeToText(9.0 / 24 + 5.0 / 1440), QStringLiteral("09:05"));
        QCOMPARE(daysToDateTime(day + 0.25).time(), QTime(6, 0));
    }

    void formatCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("noun");
        // Numbers ending in 1 take the first form, except those ending in 11 (101 versus 111).
        // Endings 2–4 take the second form, except 12–14. All other numbers, 0 included, take the
        // third form, and -3 shows that the sign plays no part.
        for (int n : {1, 21, 101})
            QTest::addRow("%d", n) << n << "документ";
        for (int n : {2, 3, 4, 22, 104, -3})
            QTest::addRow("%d", n) << n << "документа";
        for (int n : {0, 5, 11, 12, 14, 19, 20, 25, 111, 112})
            QTest::addRow("%d", n) << n << "документов";
    }
    void formatCount()
    {
        QFETCH(int, n);
        QFETCH(QString, noun);
        const QString text =
            ::formatCount(n, QStringLiteral("документ"), QStringLiteral("документа"),
                          QStringLiteral("документов"));
        // Only the noun form and the leading number are checked, so the separator between them is
        // left open.
        QVERIFY2(text.endsWith(QLatin1Char(' ') + noun), qPrintable(text));
        QVERIFY(text.startsWith(QString::number(n)));
    }

    void formatCountGroupsDigits()
    {
        // 1234 is grouped by the locale, so the test asks only for '1' first, '234 b' last and
        // room for a separator: 1 + 1 + 3 + 2 = 7 characters. Under the C locale set at start-up
        // no '.' may appear.
        const QString text =
            ::formatCount(1234, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        QVERIFY2(text.endsWith(QStringLiteral("234 b")) && text.startsWith(QLatin1Char('1')) &&
                     text.size() >= 7,
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char('.')));
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
