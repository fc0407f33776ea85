// zarvic-benchgen: writes a synthetic package (or only its plain source) of any size.
#include "PackageGenerator.h"
#include "core/base/ZarvicError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

using namespace zarvic::core;

// Parses the options into a PackageRecipe and writes either the plain source folder or a package,
// printing the package's path, question count and index size; it returns 0 on success, 1 when
// generation throws a ZarvicError and 2 when there is not exactly one OUTFILE.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic content package."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUTFILE"), QStringLiteral("the package to write"));
    const QCommandLineOption questions(QStringLiteral("questions"),
                                       QStringLiteral("number of questions"), QStringLiteral("N"),
                                       QStringLiteral("1000"));
    const QCommandLineOption textDoc(
        QStringLiteral("text-doc"), QStringLiteral("add a text document of MB megabytes (id 9001)"),
        QStringLiteral("MB"));
    const QCommandLineOption mixedDoc(
        QStringLiteral("mixed-doc"),
        QStringLiteral("add a mixed document of MB megabytes (id 9002)"), QStringLiteral("MB"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("generator seed"),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption sourceOnly(
        QStringLiteral("source"),
        QStringLiteral("write the plain source folder OUTFILE instead of a package"));
    const QCommandLineOption themes(QStringLiteral("themes-per-course"),
                                    QStringLiteral("themes of 50 questions in each course"),
                                    QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption courses(QStringLiteral("courses"),
                                     QStringLiteral("add N courses of one question in one folder"),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption tests(QStringLiteral("tests"),
                                   QStringLiteral("add N tests of one question in one folder"),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption docs(QStringLiteral("docs"),
                                  QStringLiteral("add N document records in one category"),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption chain(
        QStringLiteral("chain"),
        QStringLiteral("add chains of N nested course folders, test folders and categories"),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions(
        {questions, textDoc, mixedDoc, seed, sourceOnly, themes, courses, tests, docs, chain});
    parser.process(app);
    // showHelp prints the help and ends the process with code 2, so nothing below runs without
    // exactly one positional argument.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    PackageRecipe recipe;
    // Values that do not parse as numbers become 0, as QString::toInt and toULongLong return 0 on
    // failure.
    recipe.questions = parser.value(questions).toInt();
    recipe.seed = parser.value(seed).toULongLong();
    // At least one theme per course: --themes-per-course=0 or a negative value becomes 1.
    recipe.themesPerCourse = std::max(1, parser.value(themes).toInt());
    recipe.catalogueCourses = parser.value(courses).toInt();
    recipe.catalogueTests = parser.value(tests).toInt();
    recipe.catalogueDocs = parser.value(docs).toInt();
    recipe.folderChain = parser.value(chain).toInt();
    // Sizes in megabytes may be fractional: --text-doc=2.5 gives 2.5 × 1048576 = 2621440 bytes
    // under the fixed id 9001; the mixed document likewise gets 9002.
    if (parser.isSet(textDoc))
        recipe.extraDocs.append(
            {9001, PackageRecipe::text, qint64(parser.value(textDoc).toDouble() * 1048576)});
    if (parser.isSet(mixedDoc))
        recipe.extraDocs.append(
            {9002, PackageRecipe::Mixed, qint64(parser.value(mixedDoc).toDouble() * 1048576)});
    // The single positional argument is the package file, or the folder in source mode.
    const QString out = parser.positionalArguments().constFirst();
    try {
        // The source mode writes the folder and returns without printing a summary.
        if (parser.isSet(sourceOnly)) {
            PackageGenerator::writeSource(recipe, out);
            return 0;
        }
        const GeneratedPackage pkg = PackageGenerator::make(recipe, out, true);
        std::printf("%s: %d questions, index.xml %lld bytes\n", qPrintable(pkg.path), pkg.questions,
                    static_cast<long long>(pkg.indexBytes));
    } catch (const ZarvicError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
