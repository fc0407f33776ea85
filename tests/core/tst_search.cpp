// Full-text search: the text extractors on real documents of each type, the index over a
// package made by our packer, and the tool's search command run as a program.
#include "TestSupport.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/package/Content.h"
#include "core/search/HtmlText.h"
#include "core/search/RtfText.h"
#include "core/search/SearchIndex.h"
#include "core/search/SearchIndexWriter.h"
#include "core/search/SearchIndexer.h"
#include "core/search/TextExtractor.h"
#include "core/text/AnsiCodec.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// The argument already ends with a slash, so a bare fixture name such as "802.pdf" is simply
// appended to give a full path under the search/docs data folder.
QString docPath(const QString& file)
{
    return dataDir(QStringLiteral("search/docs/")) + file;
}

// The pages are joined with newlines, so checks against the whole document ignore page boundaries.
// An empty page list gives an empty string.
QString allText(const QList<TextPage>& pages)
{
    QStringList texts;
    for (const TextPage& page : pages)
        texts.append(page.text);
    return texts.join(QLatin1Char('\n'));
}

// Every file below `dir`, relative to it.
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    // Hidden and system entries are included so that dot-files or lock files left behind still
    // count as leftovers. Directories are not listed, so an empty subfolder does not fail the
    // check.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    return files;
}

// "doc 802 p2", "step 50 s3": what a hit points at.
QString target(const SearchHit& hit)
{
    // For a step hit, the page field of the hit is ignored and the step number comes from the
    // item. A document hit uses the hit's page instead.
    return hit.item.kind == SearchItem::Document
               ? QStringLiteral("doc %1 p%2").arg(hit.item.id).arg(hit.page)
               : QStringLiteral("step %1 s%2").arg(hit.item.id).arg(hit.item.step);
}

// The hits keep their order, so comparing with a one-element list also checks the ranking. Callers
// that only care about the set sort the result first.
QStringList targets(const QList<SearchHit>& hits)
{
    QStringList result;
    for (const SearchHit& hit : hits)
        result.append(target(hit));
    return result;
}
} // namespace

// One shared index is built in initTestCase and reused by the query tests. growingIndex and tool
// work on their own folders, so they never change what the other tests search.
class SearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extractors_data();
    void extractors();
    void hostileDocuments_data();
    void hostileDocuments();
    void deepNesting();
    void wordForms_data();
    void wordForms();
    void formsFindEachOther();
    void phrasesAndPrefixes();
    void snippetsAndHighlights();
    void growingIndex();
    void tool();

private:
    // Owns the temporary folder that holds the packed fixture and the growing index. QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_package;
    QString m_index;
    // Opened only after the indexer has finished, so every query test sees the complete index.
    std::unique_ptr<SearchIndex> m_search;
};

void SearchTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    usePrivateTemp(m_dir.path());
    // Packs the "search" fixture into pkg below the temporary folder. The returned package path is
    // reused by the tool test, which copies it.
    m_package = packFixture(QStringLiteral("search"), m_dir.path() + QStringLiteral("/pkg"));
    Content content;
    content.open(m_package);
    m_index = TempFiles::folder() + QStringLiteral("search");
    SearchIndexer indexer(collectSearchSources(content), m_index);
    int reported = 0;
    // The stop flag is constant false, so the run is never cancelled. The callback keeps only the
    // latest done count, so reported ends as the final progress value.
    const std::atomic_bool stop = false;
    indexer.run([&](const SearchIndexer::Progress& p) { reported = p.done; }, stop);
    // Any problems from the indexer are joined with newlines into the failure message.
    QVERIFY2(indexer.problems().isEmpty(), qPrintable(indexer.problems().join('\n')));
    // 8 documents and the 4 steps of the course
    QCOMPARE(reported, 12);
    m_search = std::make_unique<SearchIndex>(m_index);
}

// Each row gives a fixture file, the type string passed to the extractor, text that must appear,
// text that must not appear (empty skips that check) and the page number required of any page
// containing the present text.
void SearchTest::extractors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<int>("page");

    QTest::newRow("HTML, scripts and styles left out") << "801.html"
                                                       << "HTML"
                                                       << "Работа инкассаторов описана"
                                                       << "скриптовоеслово" << 0;
    QTest::newRow("PDF, the page of the text") << "802.pdf"
                                               << "PDF"
                                               << "легализацией"
                                               << "" << 2;
    QTest::newRow("DOCX, runs joined, field codes left out") << "803.docx"
                                                             << "DOCX"
                                                             << "Договор с поручителем подписан"
                                                             << "скрытоеполе" << 0;
    // The present string holds a newline, so the paragraph break between the two sentences must
    // come through as "\n".
    QTest::newRow("RTF, code page and Unicode, tables left out")
        << "804.rtf"
        << "RTF"
        << "Расчеты с депозитарием\nВсе правила"
        << "Hidden" << 0;
    QTest::newRow("TXT in the ANSI code page") << "805.txt"
                                               << "TXT"
                                               << "Аккредитивы"
                                               << "" << 0;
    QTest::newRow("ODT, text:s a blank") << "806.odt"
                                         << "ODT"
                                         << "Сделки с облигациями"
                                         << "" << 0;
    // The type is passed in lower case here and in upper case in the next row. Extraction must
    // therefore work with both spellings of the same file type.
    QTest::newRow("XLSX, shared and inline strings") << "807.xlsx"
                                                     << "xlsx"
                                                     << "по овердрафтам"
                                                     << "42" << 0;
    QTest::newRow("XLSX, inline string") << "807.xlsx"
                                         << "XLSX"
                                         << "Комиссия"
                                         << "" << 0;
    QTest::newRow("MHT, quoted-printable part") << "808.mht"
                                                << "MHT"
                                                << "Реестр эмитентов"
                                                << "" << 0;
}

void SearchTest::extractors()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    QFETCH(int, page);
    // The page check runs only on pages whose text holds the whole present string. Text split
    // across a page break skips it but still passes the joined-text check below.
    const QList<TextPage> pages = TextExtractor::extract(readFile(docPath(file)), type);
    QString text;
    for (const TextPage& p : pages) {
        if (p.text.contains(present))
            QCOMPARE(p.page, page);
    }
    text = allText(pages);
    QVERIFY2(text.contains(present), qPrintable(text));
    if (!absent.isEmpty())
        QVERIFY2(!text.contains(absent), qPrintable(text));
}

void SearchTest::hostileDocuments_data()
{
    // The error column holds a fragment that the ZarvicError message must contain.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("error"); // empty: reads without an error

    const QByteArray pdf = readFile(docPath(QStringLiteral("802.pdf")));
    // A third of the PDF loses its end. This must raise an error naming PDF rather than crash or
    // return partial text.
    QTest::newRow("PDF cut short") << pdf.left(pdf.size() / 3) << "PDF"
                                   << "PDF";
    QTest::newRow("not a PDF") << QByteArray("%PDF-1.4 garbage") << "PDF"
                               << "PDF";
    // The bytes begin like a ZIP local header and then stop, so the failure must come from the ZIP
    // layer.
    QTest::newRow("DOCX that is no ZIP") << QByteArray("PK\x03\x04garbage") << "DOCX"
                                         << "ZIP";
    const QByteArray odt = readFile(docPath(QStringLiteral("806.odt")));
    // Cutting the last 60 bytes removes the ZIP end-of-central-directory record, which sits at the
    // end of the archive. So the ODT fails as a ZIP too.
    QTest::newRow("ODT cut short") << odt.left(odt.size() - 60) << "ODT"
                                   << "ZIP";
    // An unknown type must be refused with a message that names the type.
    QTest::newRow("unknown type") << QByteArray("MZ") << "EXE"
                                  << "EXE";
    // Rows with an empty error (unterminated RTF, tags-only HTML, MHT without parts) must be read
    // without any exception.
    QTest::newRow("RTF without an end") << QByteArray("{\\rtf1 {{{\\'") << "RTF"
                                        << "";
    QTest::newRow("HTML of tags only") << QByteArray("<<<>>><!--") << "HTML"
                                       << "";
    QTest::newRow("MHT without parts")
        << QByteArray("Content-Type: multipart/related; boundary=x\r\n\r\n--x") << "MHT"
        << "";
}

// If extract returns, the row must expect no error. If it throws ZarvicError, the row must expect
// one and the message must contain it. Other exception types are not caught and so fail the test.
void SearchTest::hostileDocuments()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, type);
    QFETCH(QString, error);
    try {
        TextExtractor::extract(data, type);
        QVERIFY2(error.isEmpty(), "no error for a damaged document");
    } catch (const ZarvicError& e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
    }
}

void SearchTest::deepNesting()
{
    // Nesting far past any sane document costs no stack: the walkers do not recurse.
    const int depth = 200000;
    // 200,000 nested divs around one word, with output capped at 1000 characters by the second
    // argument.
    const QByteArray html =
        QByteArray("<div>").repeated(depth) + "глубоко" + QByteArray("</div>").repeated(depth);
    QVERIFY(htmlBytesToText(html, 1000).size() <= 1000);
    const QByteArray rtf = "{\\rtf1 начало" + QByteArray("{").repeated(depth) + "x" +
                           QByteArray("}").repeated(depth) + " конец}";
    // The RTF is written as UTF-8 source and converted to ANSI code-page bytes, which is the
    // encoding the RTF reader is given.
    const QString text = rtfToText(AnsiCodec::fromUnicode(QString::fromUtf8(rtf)), 1000);
    QVERIFY2(text.startsWith(QStringLiteral("начало")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("конец")), qPrintable(text)); // groups closed again
    // The text is bounded.
    QCOMPARE(rtfToText("{\\rtf1 " + QByteArray("слово ").repeated(1000) + "}", 100).size(), 100);
}

void SearchTest::wordForms_data()
{
    // Each query must put the given target first. Queries often use a different word form from the
    // text, for example "инкассатор" against "инкассаторов" in the HTML.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("first");

    QTest::newRow("HTML") << "инкассатор"
                          << "doc 801 p0";
    QTest::newRow("PDF page 3") << "вексель"
                                << "doc 802 p3";
    QTest::newRow("DOCX") << "поручитель"
                          << "doc 803 p0";
    QTest::newRow("RTF") << "депозитарий"
                         << "doc 804 p0";
    QTest::newRow("TXT") << "аккредитивов"
                         << "doc 805 p0";
    QTest::newRow("ODT") << "облигация"
                         << "doc 806 p0";
    QTest::newRow("XLSX") << "овердрафт"
                          << "doc 807 p0";
    QTest::newRow("MHT") << "эмитент"
                         << "doc 808 p0";
    // Step targets are course step 50 with its slide number. The question-slide row needs both of
    // its words on the same slide.
    QTest::newRow("course introduction") << "кредиты"
                                         << "step 50 s1";
    QTest::newRow("question slide") << "ипотечное кредитование"
                                    << "step 50 s3";
    QTest::newRow("hint") << "созаемщик"
                          << "step 50 s3";
    QTest::newRow("solution") << "аннуитетный"
                              << "step 50 s3";
    QTest::newRow("theme conclusion") << "рефинансирование"
                                      << "step 50 s4";
    QTest::newRow("document title") << "противодействия"
                                    << "doc 801 p0";
}

void SearchTest::wordForms()
{
    QFETCH(QString, query);
    QFETCH(QString, first);
    // Search is limited to 20 hits. Ranks start at 1, so the first hit must carry rank 1.
    const QList<SearchHit> hits = m_search->search(query, 20);
    QVERIFY2(!hits.isEmpty(), qPrintable(query));
    QCOMPARE(target(hits.first()), first);
    QCOMPARE(hits.first().rank, 1);
}

void SearchTest::formsFindEachOther()
{
    // Each form is in one document: HTML "легализации", PDF page 2 "легализацией", DOCX
    // "легализация".
    const QStringList expected = {QStringLiteral("doc 801 p0"), QStringLiteral("doc 802 p2"),
                                  QStringLiteral("doc 803 p0")};
    // The upper-case form checks that matching ignores case. Each form must give exactly the same
    // three items, and results are sorted because their order may differ from form to form.
    for (const char* form : {"легализации", "легализацией", "легализация", "ЛЕГАЛИЗАЦИЮ"}) {
        QStringList found = targets(m_search->search(QString::fromUtf8(form), 20));
        found.sort();
        QCOMPARE(found, expected);
    }
}

void SearchTest::phrasesAndPrefixes()
{
    // The DOCX holds these words too, but not as this phrase.
    QCOMPARE(
        targets(m_search->search(QStringLiteral("противодействие легализации доходов"), 20)).size(),
        2);
    QCOMPARE(
        targets(m_search->search(QStringLiteral("\"противодействие легализации доходов\""), 20)),
        QStringList{QStringLiteral("doc 801 p0")});
    // The same words reversed and quoted find nothing, so a phrase keeps its word order.
    QVERIFY(m_search->search(QStringLiteral("\"доходов легализации\""), 20).isEmpty());

    // A trailing asterisk matches any word beginning with the prefix. Here it must give the same
    // three items as the word-form search.
    QStringList prefixed = targets(m_search->search(QStringLiteral("легализ*"), 20));
    prefixed.sort();
    QCOMPARE(prefixed, (QStringList{QStringLiteral("doc 801 p0"), QStringLiteral("doc 802 p2"),
                                    QStringLiteral("doc 803 p0")}));
    QCOMPARE(targets(m_search->search(QStringLiteral("инкасс*"), 20)),
             QStringList{QStringLiteral("doc 801 p0")});
    // All words must occur.
    QVERIFY(m_search->search(QStringLiteral("вексель аккредитив"), 20).isEmpty());
    // A query of blanks only returns no hits rather than everything.
    QVERIFY(m_search->search(QStringLiteral("   "), 20).isEmpty());
    // A limit of 1 must still give exactly one hit, which also requires "банка" to occur in the
    // index.
    QCOMPARE(m_search->search(QStringLiteral("банка"), 1).size(), 1);
}

void SearchTest::snippetsAndHighlights()
{
    // With the default marks, the matched word in the snippet is wrapped in square brackets. The
    // bracketed word is the document's own form, not the query's.
    const QList<SearchHit> hits = m_search->search(QStringLiteral("легализация"), 20);
    for (const SearchHit& hit : hits) {
        if (hit.item.id == 802) {
            QVERIFY2(hit.snippet.contains(QStringLiteral("[легализацией]")),
                     qPrintable(hit.snippet));
            // The title keeps its quote marks, and the path joins folder names with " / ".
            QCOMPARE(hit.item.title, QStringLiteral("\"Положение о кассе\""));
            QCOMPARE(hit.item.path, QStringLiteral("Библиотека / Законы"));
        }
    }
    // With these marks, the snippet wraps the match in <b> tags instead of brackets.
    SearchIndex::Marks html{QStringLiteral("<b>"), QStringLiteral("</b>"), true};
    const QList<SearchHit> marked = m_search->search(QStringLiteral("инкассатор"), 1, html);
    QCOMPARE(marked.size(), 1);
    QVERIFY2(marked.first().snippet.contains(QStringLiteral("<b>инкассаторов</b>")),
             qPrintable(marked.first().snippet));

    // What the viewer highlights: the forms of the document, not the query's.
    QCOMPARE(m_search->matchingWords(QStringLiteral("легализация доход"), marked.first().key),
             (QStringList{QStringLiteral("легализации"), QStringLiteral("доходов")}));
    // A prefix query yields the full word as it stands in the document.
    QCOMPARE(m_search->matchingWords(QStringLiteral("инкасс*"), marked.first().key),
             QStringList{QStringLiteral("инкассаторов")});
}

void SearchTest::growingIndex()
{
    // A reader sees what the writer has committed and nothing more; an item longer than one
    // passage is found by a word of its last passage, with that passage's page and snippet.
    const QString folder = m_dir.path() + QStringLiteral("/growing");
    // Writer and reader open the same folder at once, and the reader is created before anything is
    // written.
    SearchIndexWriter writer(folder);
    SearchIndex reader(folder);
    writer.add({SearchItem::Document, 1, 0, QStringLiteral("Первый"), QStringLiteral("Папка")}, 0,
               QStringLiteral("Вексель простой."));
    writer.commit();
    // The query form "векселя" differs from the stored "Вексель", so word-form matching must work
    // on a freshly committed index too.
    QCOMPARE(targets(reader.search(QStringLiteral("векселя"), 20)),
             QStringList{QStringLiteral("doc 1 p0")});

    // kPassageChars/3 copies of a six-character word give about twice kPassageChars characters, so
    // the text spans at least three passages. The searched word comes at the very end.
    const QString text = QStringLiteral("слово ").repeated(SearchIndexWriter::kPassageChars / 3) +
                         QStringLiteral("облигациями");
    const SearchItem second{SearchItem::Document, 2, 0, QStringLiteral("Второй"),
                            QStringLiteral("Папка / Вложенная")};
    // Page 7 is passed with the item, so the hit must report p7.
    writer.add(second, 7, text);
    // Nothing is committed yet, so the reader must not see the second document.
    QVERIFY(reader.search(QStringLiteral("облигация"), 20).isEmpty());
    writer.commit();
    QVERIFY2(reader.passageCount() >= 3, "the long text is in one passage");
    const QList<SearchHit> hits = reader.search(QStringLiteral("облигация"), 20);
    QCOMPARE(targets(hits), QStringList{QStringLiteral("doc 2 p7")});
    QCOMPARE(hits.first().item.title, second.title);
    QCOMPARE(hits.first().item.path, second.path);
    QCOMPARE(hits.first().snippet, QStringLiteral("[облигациями]")); // the last passage
    QCOMPARE(reader.matchingWords(QStringLiteral("облигация"), hits.first().key),
             QStringList{QStringLiteral("облигациями")});
    QCOMPARE(reader.search(QStringLiteral("слово"), 20).size(), 1); // passages collapsed

    // Thousands of short steps without a commit of ours: what Xapian commits on its own
    // (after 10,000 documents) has its text in the passage file too.
    for (int step = 1; step <= 10000; ++step)
        writer.add({SearchItem::Step, 9, step, QStringLiteral("Шаг"), QString()}, 0,
                   step == 10000 ? QStringLiteral("Ипотека") : QStringLiteral("Кредит"));
    // Only the last of the 10,000 steps holds this word. It must be found with its step number
    // although the loop never calls commit.
    QCOMPARE(targets(reader.search(QStringLiteral("ипотека"), 20)),
             QStringList{QStringLiteral("step 9 s10000")});
}

void SearchTest::tool()
{
    // The tool in a world of its own: every folder it could write to is watched.
    QTemporaryDir world;
    QVERIFY(world.isValid());
    // These four folders stand in for the temp, home, working and package locations the tool might
    // write to.
    const QStringList watched = {QStringLiteral("tmp"), QStringLiteral("home"),
                                 QStringLiteral("cwd"), QStringLiteral("pkg")};
    for (const QString& dir : watched)
        QVERIFY(QDir(world.path()).mkpath(dir));
    const QString package = world.path() + QStringLiteral("/pkg/search.zarviccontent");
    // The tool works on a copy inside the world, so m_package stays untouched.
    QVERIFY(QFile::copy(m_package, package));

    // TMPDIR and HOME point into the world, and the XDG variables are removed. The tool's standard
    // locations then fall back to defaults under the new HOME and TMPDIR.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), world.path() + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("HOME"), world.path() + QStringLiteral("/home"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(world.path() + QStringLiteral("/cwd"));
    tool.start(QStringLiteral(ZARVIC_CONTENT_TOOL),
               {QStringLiteral("search"), package, QStringLiteral("Вексель"),
                QStringLiteral("--limit"), QStringLiteral("5")});
    // waitForFinished returns false on timeout, so a hung tool fails the test.
    QVERIFY(tool.waitForFinished(int(timeBound(60000))));
    QCOMPARE(tool.exitCode(), 0);
    // Standard error must be empty, so even a warning fails the test.
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The limit is 5, yet only one item holds a form of "Вексель", so exactly one line is printed.
    QCOMPARE(lines.size(), 1);
    const QStringList first = lines.first().split(QLatin1Char('\t'));
    // Each line has six tab-separated fields. The first five are rank, kind, id, page and title,
    // and the sixth is the snippet checked below.
    QCOMPARE(first.size(), 6);
    QCOMPARE(first.mid(0, 5),
             (QStringList{QStringLiteral("1"), QStringLiteral("doc"), QStringLiteral("802"),
                          QStringLiteral("3"), QStringLiteral("\"Положение о кассе\"")}));
    // The tool's snippet uses the same square-bracket marks as the library's default.
    QCOMPARE(first[5], QStringLiteral("Глава 3. Расчеты [векселями] и чеками."));

    // Nothing is left anywhere: the index lived in the run's folder, which went with the run.
    for (const QString& dir : watched) {
        QStringList files = filesBelow(world.path() + QLatin1Char('/') + dir);
        if (dir == QLatin1String("pkg"))
            files.removeOne(QStringLiteral("search.zarviccontent"));
        QVERIFY2(files.isEmpty(), qPrintable(dir + QStringLiteral(": ") + files.join(' ')));
    }

    // A limit of 0 must make the tool exit with code 2.
    tool.start(QStringLiteral(ZARVIC_CONTENT_TOOL),
               {QStringLiteral("search"), package, QStringLiteral("x"), QStringLiteral("--limit"),
                QStringLiteral("0")});
    QVERIFY(tool.waitForFinished(int(timeBound(60000))));
    QCOMPARE(tool.exitCode(), 2);
}

// Generates a main that runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
