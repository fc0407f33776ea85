/*
 * Generates synthetic content packages. writeSource builds index.xml in memory from a recipe and
 * writes the library documents and images beside it. make packs that folder with Packer, deletes
 * the folder, and writes the recipe's stamp next to the package so that a later call with the same
 * recipe reuses the package. Every random choice comes from one SyntheticText seeded with
 * recipe.seed, drawn in the order the code runs, so moving a draw shifts all later content. Each
 * kind of id starts from its own base constant, which keeps main, catalogue and chain items in
 * separate ranges.
 */
#include "PackageGenerator.h"

#include "SyntheticText.h"
#include "core/archive/ZipArchive.h"
#include "core/authoring/Packer.h"
#include "core/base/ZarvicError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace zarvic::core;

namespace {
// Bump when the generated content changes, so packages made by an older generator are remade.
constexpr int kGeneratorVersion = 1;

// Id scheme. Course c is 100+c and test k is 500+k. Theme th of course c is 10000+c*100+th, test
// section s of test k is 50000+k*100+s, and question q is 100000+q. Theme and section ids stay
// distinct only while a course has at most 100 themes and a test at most 100 sections.
constexpr int kCourseBase = 100;
constexpr int kThemeBase = 10000;
constexpr int kTestBase = 500;
constexpr int kSectionBase = 50000;
constexpr int kQuestionBase = 100000;
// Questions per test section: a test of 1000 gets 10 sections.
constexpr int kSectionSize = 100;
// Catalogue courses, tests and documents, and the folders of the chains.
constexpr int kExtraBase = 1000000;
// One id range per chain: folders kChainBase+f, plus a course, a test and a document that all use
// kChainBase itself.
constexpr int kChainBase = 2000000;

// Escapes & first so the entities added after it are not escaped again. The leading space lets
// attributes be appended straight after a tag name.
QByteArray attr(const char* name, const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QByteArray(" ") + name + "=\"" + v.toUtf8() + '"';
}

QByteArray attr(const char* name, qint64 value)
{
    return QByteArray(" ") + name + "=\"" + QByteArray::number(value) + '"';
}

// The text goes in unescaped, so it must not contain "]]>".
QByteArray cdata(const char* name, const QString& text)
{
    return QByteArray("<") + name + "><![CDATA[" + text.toUtf8() + "]]></" + name + '>';
}

// Truncates any existing file, and throws ZarvicError both when opening fails and when fewer bytes
// are written than given.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw ZarvicError(QStringLiteral("Не удалось записать файл %1").arg(path));
}

// The acts: a tree of codes, laws and letters with articles under codes and laws.
struct Act
{
    // Sequential from 1, and unique across all acts.
    int id;
    // 0 for top-level acts, otherwise the id of the code or law the article sits under.
    int parent;
    QString name;
    QString fullName;
    int type;
    int subj;
    // 0 means the act points to no library document.
    int docId;
    // "stN" for article N, empty for codes, laws and letters.
    QString bookmark;
};

// Draws a kind from 0 to 9 on each pass. 0 (one in ten) is a letter, 1–2 a code and 3–9 a law. A
// code or law is followed by 3 to 12 articles, cut short once count is reached, so the result has
// exactly count acts. Codes get docId 0. Each article keeps the docId drawn for its pass, or gets
// 0 with chance one in three, even under a code. With docs 0, every docId is 0.
std::vector<Act> makeActs(SyntheticText& t, int count, int docs)
{
    std::vector<Act> acts;
    int id = 1;
    while (int(acts.size()) < count) {
        const int kind = t.between(0, 9);
        const int docId = docs > 0 ? t.between(1, docs) : 0;
        if (kind == 0) { // a letter of the regulator, no articles
            acts.push_back({id++, 0, QString(), t.letterName(), 4, 1, docId, QString()});
            continue;
        }
        const bool code = kind <= 2;
        const int top = id++;
        const QString fullName = code ? t.codeName() : t.lawName();
        // A code's short name is the first two characters of its full name, while a law's short
        // name is empty.
        acts.push_back({top, 0, code ? fullName.left(2) : QString(), fullName, code ? 1 : 2,
                        code ? 3 : 2, code ? 0 : docId, QString()});
        for (int a = 1, n = t.between(3, 12); a <= n && int(acts.size()) < count; ++a) {
            const QString name = QStringLiteral("Статья ") + QString::number(a);
            acts.push_back({id++, top, name, name + QStringLiteral(". ") + t.themeName(), 3, 3,
                            t.below(3) == 0 ? 0 : docId,
                            QStringLiteral("st") + QString::number(a)});
        }
    }
    return acts;
}

QString clause(SyntheticText& t)
{
    static const char* const kinds[] = {"п. ", "ст. ", "ч. ", "абз. ", "пп. "};
    // For example "ст. 7": one of five clause kinds with a number from 1 to 20.
    return QString::fromUtf8(kinds[t.below(5)]) + QString::number(t.between(1, 20));
}

QByteArray picture(SyntheticText& t)
{
    // A GIF header, 1500 to 6000 bytes of noise and a closing ';'.
    return QByteArray("GIF89a") + t.noise(t.between(1500, 6000)) + QByteArray(";");
}
} // namespace

QString PackageRecipe::stamp() const
{
    // Lists the generator version and every recipe field, then each extra document. Any change
    // therefore makes make rebuild the package. The default recipe gives "v1 q1000 t50 c20 T1000
    // d20 i30 s1 ec0 et0 ed0 ch0 S46000".
    QString s = QStringLiteral("v%1 q%2 t%3 c%4 T%5 d%6 i%7 s%8 ec%9 et%10 ed%11 ch%12 S%13")
                    .arg(kGeneratorVersion)
                    .arg(questions)
                    .arg(questionsPerTheme)
                    .arg(themesPerCourse)
                    .arg(questionsPerTest)
                    .arg(smallDocs)
                    .arg(images)
                    .arg(seed)
                    .arg(catalogueCourses)
                    .arg(catalogueTests)
                    .arg(catalogueDocs)
                    .arg(folderChain)
                    .arg(since);
    for (const Doc& d : extraDocs)
        s += QStringLiteral(" doc%1:%2:%3").arg(d.id).arg(int(d.kind)).arg(d.bytes);
    return s;
}

namespace PackageGenerator {
void writeSource(const PackageRecipe& recipe, const QString& sourceDir)
{
    // Clearing first keeps files from an earlier recipe out of the new package.
    QDir(sourceDir).removeRecursively();
    if (!QDir().mkpath(sourceDir + QStringLiteral("/docs")) ||
        !QDir().mkpath(sourceDir + QStringLiteral("/Image/slides")))
        throw ZarvicError(QStringLiteral("Не удалось создать папку %1").arg(sourceDir));
    SyntheticText t(recipe.seed);

    QByteArray x;
    // Reserves about 1600 bytes per question plus 1 MiB of headroom for the rest of the index.
    x.reserve(qsizetype(recipe.questions) * 1600 + (1 << 20));
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<root>\r\n";
    x += "<LOCATION><![CDATA[SINCE=" + QByteArray::number(recipe.since) +
         "\r\nCOURSES=1\r\nTESTS=1\r\nDOCS=1\r\nIS_AGENCY="
         "1\r\nTITLE=" +
         t.courseName().toUtf8() + "]]></LOCATION>\r\n";
    x +=
        "<EXAM EXAM_METHOD=\"3\" TRAINING_SKIPPING=\"1\" TRAINING_HINTS=\"1\" "
        "TESTING_TIMELIMIT=\"40\" "
        "TESTING_QUESTIONS=\"0\" TESTING_ATTEMPS=\"3\" TESTING_RANDOM=\"1\" TESTING_SKIPPING=\"1\" "
        "SCALE_BASIS=\"5\" SCALE_POOR=\"50\" SCALE_GOOD=\"70\" SCALE_EXCL=\"90\"/>\r\n";

    const int docCount = recipe.smallDocs;
    // At least 30 acts, otherwise one per ten questions: 10000 questions give 1000 acts.
    const int actCount = std::max(30, recipe.questions / 10);
    const std::vector<Act> acts = makeActs(t, actCount, docCount);
    // An act with subj 1, which only letters have, is kept one time in four and redrawn otherwise.
    // The list always has at least 30 acts to draw from.
    auto citedAct = [&]() -> const Act& {
        // Mostly articles and laws, the items that appear in act lists.
        for (;;) {
            const Act& a = acts[t.below(std::uint32_t(acts.size()))];
            if (a.subj != 1 || t.below(4) == 0)
                return a;
        }
    };
    auto imageName = [&](int i) {
        // Images are reused in a cycle: with 30 images, question 31 shows pic1. The max with 1
        // keeps the modulo off zero.
        return QStringLiteral("slides/pic%1.gif").arg(i % std::max(1, recipe.images));
    };

    // Course folders: three top folders, two sub-folders in each; courses go into sub-folders.
    for (int f = 1; f <= 3; ++f) {
        // Top folders are 1 to 3, and their sub-folders are f*10+s, that is 11, 12, 21, 22, 31 and
        // 32.
        x += "<COURSEFOLDER" + attr("CFOLD_ID", f) + attr("PARENT_ID", 0) + attr("NPP", f) + ">" +
             cdata("NAME", t.folderName()) + "</COURSEFOLDER>\r\n";
        for (int s = 1; s <= 2; ++s)
            x += "<COURSEFOLDER" + attr("CFOLD_ID", f * 10 + s) + attr("PARENT_ID", f) +
                 attr("NAME", t.folderName()) + "/>\r\n";
    }
    const int perCourse = recipe.questionsPerTheme * recipe.themesPerCourse;
    // Ceiling division: 10000 questions with perCourse 1000 give 10 courses, and 1030 would give
    // 2, the last holding 30.
    const int courses = (recipe.questions + perCourse - 1) / perCourse;
    for (int c = 0; c < courses; ++c) {
        const int courseId = kCourseBase + c;
        // The folder formula cycles through all six sub-folders: c = 0 to 5 gives 11, 22, 31, 12,
        // 21 and 32.
        x += "<COURSE" + attr("COURSE_ID", courseId) +
             attr("CFOLD_ID", (c % 3 + 1) * 10 + c % 2 + 1) +
             attr("OID", QStringLiteral("1.%1").arg(courseId)) + attr("NAME", t.courseName()) +
             attr("AUTHOR", t.personName()) + attr("HIDE", 0) + ">" +
             cdata("NOTES", t.sentence(8)) +
             cdata("INTRO", QStringLiteral("<p>") + t.prose(300) + QStringLiteral("</p>")) +
             "</COURSE>\r\n";
        const int first = c * perCourse;
        const int last = std::min(recipe.questions, first + perCourse);
        // Adds themes until the course's questions are covered. A partial course of 130 questions
        // with 50 per theme gets 3 themes, the last holding 30.
        for (int th = 0; th * recipe.questionsPerTheme < last - first; ++th) {
            const int sectId = kThemeBase + c * 100 + th;
            x += "<COURSETHEME" + attr("SECT_ID", sectId) + attr("COURSE_ID", courseId) +
                 attr("NAME", t.themeName()) + attr("HAS_INTRO", 1) + attr("HAS_QUESTIONS", 1) +
                 attr("HAS_PROPS", 1) + attr("HAS_OUTRO", 1) + ">" +
                 cdata("INTRO", t.slide(400, imageName(th))) +
                 cdata("OUTRO", QStringLiteral("<p>") + t.prose(200) + QStringLiteral("</p>")) +
                 "</COURSETHEME>\r\n";
            const int qFirst = first + th * recipe.questionsPerTheme;
            const int qLast = std::min(last, qFirst + recipe.questionsPerTheme);
            for (int q = qFirst; q < qLast; ++q)
                x += "<C2Q" + attr("COURSE_ID", courseId) + attr("SECT_ID", sectId) +
                     attr("QST_ID", kQuestionBase + q) + "/>\r\n";
            // Each theme cites two to four acts.
            for (int p = t.between(2, 4); p > 0; --p)
                x += "<C2P" + attr("COURSE_ID", courseId) + attr("SECT_ID", sectId) +
                     attr("DCT_ID", citedAct().id) + attr("ARTICLE", clause(t)) + "/>\r\n";
        }
    }

    // Catalogue courses: one folder beside the others, each course citing the first question.
    if (recipe.catalogueCourses > 0)
        x += "<COURSEFOLDER" + attr("CFOLD_ID", kExtraBase) + attr("PARENT_ID", 0) +
             attr("NAME", QStringLiteral("Каталог курсов")) + "/>\r\n";
    // Each catalogue course reuses its own id as its theme id. All of them cite question
    // kQuestionBase, the first one, which exists whenever questions is at least 1.
    for (int c = 0; c < recipe.catalogueCourses; ++c) {
        const int courseId = kExtraBase + c;
        x += "<COURSE" + attr("COURSE_ID", courseId) + attr("CFOLD_ID", kExtraBase) +
             attr("NAME", t.courseName()) + attr("HIDE", 0) + "/>\r\n";
        x += "<COURSETHEME" + attr("SECT_ID", courseId) + attr("COURSE_ID", courseId) +
             attr("NAME", t.themeName()) + attr("HAS_QUESTIONS", 1) + "/>\r\n";
        x += "<C2Q" + attr("COURSE_ID", courseId) + attr("SECT_ID", courseId) +
             attr("QST_ID", kQuestionBase) + "/>\r\n";
    }
    // The chains: each folder inside the one before, one course at the bottom.
    for (int f = 0; f < recipe.folderChain; ++f)
        x += "<COURSEFOLDER" + attr("CFOLD_ID", kChainBase + f) +
             attr("PARENT_ID", f == 0 ? 0 : kChainBase + f - 1) +
             attr("NAME", QStringLiteral("Уровень %1").arg(f + 1)) + "/>\r\n";
    if (recipe.folderChain > 0) {
        x += "<COURSE" + attr("COURSE_ID", kChainBase) +
             attr("CFOLD_ID", kChainBase + recipe.folderChain - 1) + attr("NAME", t.courseName()) +
             attr("HIDE", 0) + "/>\r\n";
        x += "<COURSETHEME" + attr("SECT_ID", kChainBase) + attr("COURSE_ID", kChainBase) +
             attr("NAME", t.themeName()) + attr("HAS_QUESTIONS", 1) + "/>\r\n";
        x += "<C2Q" + attr("COURSE_ID", kChainBase) + attr("SECT_ID", kChainBase) +
             attr("QST_ID", kQuestionBase) + "/>\r\n";
    }

    // Test folders: one top folder with two sub-folders.
    x += "<TESTFOLDER" + attr("TFOLD_ID", 1) + attr("PARENT_ID", 0) +
         attr("NAME", QStringLiteral("Аттестация")) + "/>\r\n";
    for (int s = 2; s <= 3; ++s)
        x += "<TESTFOLDER" + attr("TFOLD_ID", s) + attr("PARENT_ID", 1) +
             attr("NAME", t.folderName()) + "/>\r\n";
    // Ceiling division again: 10000 questions in tests of 1000 give 10 tests. Tests alternate
    // between sub-folders 2 and 3.
    const int tests = (recipe.questions + recipe.questionsPerTest - 1) / recipe.questionsPerTest;
    for (int k = 0; k < tests; ++k) {
        const int testId = kTestBase + k;
        x += "<TEST" + attr("TEST_ID", testId) + attr("TFOLD_ID", 2 + k % 2) +
             attr("NAME", t.courseName()) + attr("OID", QStringLiteral("2.%1").arg(testId)) +
             attr("NOTES", t.sentence(6)) + attr("AUTHOR", t.personName()) + "/>\r\n";
        const int first = k * recipe.questionsPerTest;
        const int last = std::min(recipe.questions, first + recipe.questionsPerTest);
        // A test of 5000 questions gets 50 sections of 100, numbered 50000+k*100 upward.
        for (int s = 0; s * kSectionSize < last - first; ++s) {
            const int sectId = kSectionBase + k * 100 + s;
            x += "<TESTSECTION" + attr("SECT_ID", sectId) + attr("TEST_ID", testId) +
                 attr("NAME", t.themeName()) + "/>\r\n";
            for (int q = first + s * kSectionSize;
                 q < std::min(last, first + (s + 1) * kSectionSize); ++q)
                x += "<T2Q" + attr("TEST_ID", testId) + attr("SECT_ID", sectId) +
                     attr("QST_ID", kQuestionBase + q) + "/>\r\n";
        }
    }

    if (recipe.catalogueTests > 0)
        x += "<TESTFOLDER" + attr("TFOLD_ID", kExtraBase) + attr("PARENT_ID", 0) +
             attr("NAME", QStringLiteral("Каталог тестов")) + "/>\r\n";
    // Catalogue tests, like catalogue courses, reuse their id for their single section.
    for (int k = 0; k < recipe.catalogueTests; ++k) {
        const int testId = kExtraBase + k;
        x += "<TEST" + attr("TEST_ID", testId) + attr("TFOLD_ID", kExtraBase) +
             attr("NAME", t.courseName()) + "/>\r\n";
        x += "<TESTSECTION" + attr("SECT_ID", testId) + attr("TEST_ID", testId) +
             attr("NAME", t.themeName()) + "/>\r\n";
        x += "<T2Q" + attr("TEST_ID", testId) + attr("SECT_ID", testId) +
             attr("QST_ID", kQuestionBase) + "/>\r\n";
    }
    for (int f = 0; f < recipe.folderChain; ++f)
        x += "<TESTFOLDER" + attr("TFOLD_ID", kChainBase + f) +
             attr("PARENT_ID", f == 0 ? 0 : kChainBase + f - 1) +
             attr("NAME", QStringLiteral("Уровень %1").arg(f + 1)) + "/>\r\n";
    if (recipe.folderChain > 0) {
        x += "<TEST" + attr("TEST_ID", kChainBase) +
             attr("TFOLD_ID", kChainBase + recipe.folderChain - 1) + attr("NAME", t.courseName()) +
             "/>\r\n";
        x += "<TESTSECTION" + attr("SECT_ID", kChainBase) + attr("TEST_ID", kChainBase) +
             attr("NAME", t.themeName()) + "/>\r\n";
        x += "<T2Q" + attr("TEST_ID", kChainBase) + attr("SECT_ID", kChainBase) +
             attr("QST_ID", kQuestionBase) + "/>\r\n";
    }

    // questions, each followed by its act references.
    for (int q = 0; q < recipe.questions; ++q) {
        // One question in three has four options, the rest three. The answer is drawn from 1 to
        // the number of options.
        const int options = t.below(3) == 0 ? 4 : 3;
        const int answer = t.between(1, options);
        x += "<QUESTION" + attr("QST_ID", kQuestionBase + q) +
             attr("OID", QStringLiteral("3.%1").arg(q + 1)) + attr("ANSWER", answer) +
             attr("AUTHOR", t.personName()) + attr("NPP", q % recipe.questionsPerTheme + 1) + ">" +
             cdata("QUESTION", t.question(options)) +
             cdata("SLIDE", t.slide(60, t.below(4) == 0 ? imageName(q) : QString())) +
             cdata("SLIDE_HINT", t.hint()) + cdata("SOLUTION", t.solution(answer)) +
             "</QUESTION>\r\n";
        // One or two act references per question.
        for (int r = t.between(1, 2); r > 0; --r)
            x += "<Q2P" + attr("QST_ID", kQuestionBase + q) + attr("DCT_ID", citedAct().id) +
                 attr("ARTICLE", clause(t)) + "/>\r\n";
    }

    // Acts are written after the questions, in the order makeActs built them.
    for (const Act& a : acts)
        x += "<DCT" + attr("DCT_ID", a.id) + attr("PARENT_ID", a.parent) + attr("NAME", a.name) +
             attr("FULLNAME", a.fullName) + attr("TYPE", a.type) + attr("SUBJ", a.subj) +
             attr("DOC_ID", a.docId) + attr("BOOKMARK", a.bookmark) + "/>\r\n";

    // Library: two top categories with three sub-categories each.
    for (int c = 1; c <= 2; ++c) {
        // Categories 1 and 2, each with sub-categories c*10+1 to c*10+3.
        x += "<CAT" + attr("CAT_ID", c) + attr("PARENT_ID", 0) + attr("NAME", t.folderName()) +
             "/>\r\n";
        for (int s = 1; s <= 3; ++s)
            x += "<CAT" + attr("CAT_ID", c * 10 + s) + attr("PARENT_ID", c) +
                 attr("NAME", t.folderName()) + "/>\r\n";
    }
    auto docRecord = [&](int id, const char* fileType) {
        // The category formula puts every document into one of the six sub-categories, 11–13 or
        // 21–23. Id 1 lands in 22, id 2 in 13, and id 9001 in 22.
        x += "<DOC" + attr("DOC_ID", id) + attr("CAT_ID", (id % 2 + 1) * 10 + id % 3 + 1) +
             attr("OID", QStringLiteral("5.%1").arg(id)) + attr("NAME", t.lawName().left(60)) +
             attr("FULLNAME", t.lawName()) +
             attr("ISSUER", QStringLiteral("Государственная Дума")) +
             attr("AUTHOR", QStringLiteral("-")) + attr("FILETYPE", QString::fromLatin1(fileType)) +
             ">" + cdata("ANNOTATION", t.sentence(12)) + "</DOC>\r\n";
    };
    // Small documents take ids 1 to docCount, the range the acts' docIds were drawn from.
    for (int d = 1; d <= docCount; ++d) {
        docRecord(d, "HTML");
        writeFile(sourceDir + QStringLiteral("/docs/%1.html").arg(d),
                  t.textDocument(t.between(4000, 24000)));
    }
    // Mixed documents are written as .doc with FILETYPE DOC. Every other kind, SmallText included,
    // becomes .html with FILETYPE HTML.
    for (const PackageRecipe::Doc& d : recipe.extraDocs) {
        const bool mixed = d.kind == PackageRecipe::Mixed;
        docRecord(d.id, mixed ? "DOC" : "HTML");
        const QByteArray bytes = mixed ? t.mixedDocument(d.bytes) : t.textDocument(d.bytes);
        writeFile(sourceDir + QStringLiteral("/docs/%1.%2").arg(d.id).arg(mixed ? "doc" : "html"),
                  bytes);
    }
    if (recipe.catalogueDocs > 0)
        x += "<CAT" + attr("CAT_ID", kExtraBase) + attr("PARENT_ID", 0) +
             attr("NAME", QStringLiteral("Каталог документов")) + "/>\r\n";
    // Catalogue documents get a record only, with no file written.
    for (int d = 0; d < recipe.catalogueDocs; ++d)
        x += "<DOC" + attr("DOC_ID", kExtraBase + d) + attr("CAT_ID", kExtraBase) +
             attr("NAME", t.lawName().left(60)) + attr("FILETYPE", QStringLiteral("HTML")) +
             "/>\r\n";
    for (int f = 0; f < recipe.folderChain; ++f)
        x += "<CAT" + attr("CAT_ID", kChainBase + f) +
             attr("PARENT_ID", f == 0 ? 0 : kChainBase + f - 1) +
             attr("NAME", QStringLiteral("Уровень %1").arg(f + 1)) + "/>\r\n";
    if (recipe.folderChain > 0)
        x += "<DOC" + attr("DOC_ID", kChainBase) +
             attr("CAT_ID", kChainBase + recipe.folderChain - 1) +
             attr("NAME", t.lawName().left(60)) + attr("FILETYPE", QStringLiteral("HTML")) +
             "/>\r\n";
    x += "</root>\r\n";
    writeFile(sourceDir + QStringLiteral("/index.xml"), x);

    // Images are drawn last, so changing how many there are leaves all earlier content unchanged.
    for (int i = 0; i < recipe.images; ++i)
        writeFile(sourceDir + QStringLiteral("/Image/") + imageName(i), picture(t));
}

GeneratedPackage make(const PackageRecipe& recipe, const QString& packagePath, bool force)
{
    // The result's fields come from the recipe and the id bases, and they are set whether or not
    // the package gets rebuilt.
    GeneratedPackage result;
    result.path = packagePath;
    result.questions = recipe.questions;
    result.firstCourseId = kCourseBase;
    result.firstTestId = kTestBase;

    const QString stampPath = packagePath + QStringLiteral(".stamp");
    QFile stampFile(stampPath);
    // The package is reused only when force is off, the package exists, and its stamp can be read
    // and matches the recipe exactly.
    const bool fresh = !force && QFileInfo::exists(packagePath) &&
                       stampFile.open(QIODevice::ReadOnly) &&
                       QString::fromUtf8(stampFile.readAll()) == recipe.stamp();
    stampFile.close();
    if (!fresh) {
        // Removing the stamp before rebuilding means a rebuild that throws leaves no matching
        // stamp. The new stamp is written only after packing succeeds.
        QFile::remove(stampPath);
        QDir().mkpath(QFileInfo(packagePath).absolutePath());
        const QString source = packagePath + QStringLiteral(".src");
        writeSource(recipe, source);
        Packer::pack(source, packagePath);
        QDir(source).removeRecursively();
        writeFile(stampPath, recipe.stamp().toUtf8());
    }

    // Reads the packed archive to report the size it records for index.xml, or 0 when the entry is
    // not found.
    ZipArchive zip;
    if (!zip.open(packagePath))
        throw ZarvicError(QStringLiteral("%1: %2").arg(packagePath, zip.errorString()));
    const int index = zip.indexOfLower(QStringLiteral("index.xml"));
    result.indexBytes = index >= 0 ? zip.statedSize(index) : 0;
    return result;
}
} // namespace PackageGenerator
