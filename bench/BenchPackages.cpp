/*
 * Builds the synthetic packages one benchmark run needs and keeps them in file-scope globals for
 * the whole process. forMode picks the sizes for a mode, and prepare generates or reuses each
 * package under the data folder. The accessors then return references to those globals, so prepare
 * must run before any of them. questions throws for a count that prepare did not make. openedBase
 * opens the base-size question package on its first call and keeps that Content until the process
 * ends.
 */
#include "BenchPackages.h"

#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/package/Content.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <memory>

using namespace zarvic::core;

namespace {
// Set by prepare before any package is made, because make reads dataDir from it and openedBase
// reads the base size.
BenchConfig g_config;
// One package per distinct question count, covering openSizes plus peakSize.
std::map<int, GeneratedPackage> g_questions;
GeneratedPackage g_documents;
GeneratedPackage g_small;
GeneratedPackage g_catalogues;
GeneratedPackage g_chains;
GeneratedPackage g_longCourse;
GeneratedPackage g_searchLibrary;
// Stays null until the first openedBase call.
std::unique_ptr<Content> g_base;

// Courses have 20 themes of testQuestions/20 questions, so a course holds as many questions as a
// test: 1000 gives 50 per theme and 1000 per course, and 100 gives 5 and 100.
PackageRecipe questionRecipe(int questions, const BenchConfig& config)
{
    PackageRecipe recipe;
    recipe.questions = questions;
    recipe.questionsPerTest = config.testQuestions;
    recipe.questionsPerTheme = config.testQuestions / 20;
    recipe.themesPerCourse = 20;
    recipe.seed = 1;
    return recipe;
}

// The package goes to dataDir/name.zarviccontent. The time printed also covers checking a package
// that is reused rather than remade.
GeneratedPackage make(const PackageRecipe& recipe, const QString& name, bool force)
{
    const QString path =
        g_config.dataDir + QLatin1Char('/') + name + QStringLiteral(".zarviccontent");
    std::fprintf(stderr, "package %s ... ", qPrintable(path));
    // Flushed so the path shows before a generation that may take long.
    std::fflush(stderr);
    QElapsedTimer timer;
    timer.start();
    const GeneratedPackage pkg = PackageGenerator::make(recipe, path, force);
    std::fprintf(stderr, "index.xml %.1f MB (%.1f s)\n", double(pkg.indexBytes) / 1048576.0,
                 double(timer.elapsed()) / 1000.0);
    return pkg;
}
} // namespace

// The shifts give binary sizes: 20 << 20 is 20,971,520 bytes, 100 << 10 is 102,400 bytes, and 1 <<
// 20 is 1,048,576 bytes.
BenchConfig BenchConfig::forMode(Mode mode, const QString& dataDir)
{
    BenchConfig c;
    c.mode = mode;
    c.dataDir = dataDir;
    switch (mode) {
    case Full:
        c.openSizes = {10000, 20000, 50000};
        c.peakSize = 50000;
        c.docBytes = 20 << 20;
        c.testQuestions = 1000;
        c.searchDocs = 1000;
        c.searchDocBytes = 100 << 10;
        break;
    case Quick:
        c.openSizes = {10000};
        c.peakSize = 10000;
        c.docBytes = 20 << 20;
        c.testQuestions = 1000;
        c.searchDocs = 100;
        c.searchDocBytes = 100 << 10;
        break;
    case Smoke:
        c.openSizes = {300, 600, 1500};
        c.peakSize = 1500;
        c.docBytes = 1 << 20;
        c.testQuestions = 100;
        c.searchDocs = 10;
        c.searchDocBytes = 20 << 10;
        break;
    }
    // The windows are measured at full size in a quick run too: their figures have no floor
    // that scales with a smaller package.
    if (mode == Smoke) {
        c.catalogueItems = 200;
        c.chainDepth = 500;
        c.longCourseQuestions = 100;
    } else {
        c.catalogueItems = 50000;
        c.chainDepth = 100000;
        c.longCourseQuestions = 5000;
    }
    return c;
}

void BenchPackages::prepare(const BenchConfig& config)
{
    g_config = config;
    QDir().mkpath(config.dataDir);
    // The temporary folder lives inside the data folder, and clearTempFiles empties it.
    TempFiles::setFolder(config.dataDir + QStringLiteral("/tmp"));
    // peakSize is added only when openSizes lacks it. Full already lists 50000, so it makes three
    // question packages. Quick makes one, of 10000.
    QList<int> sizes = config.openSizes;
    if (!sizes.contains(config.peakSize))
        sizes.append(config.peakSize);
    for (int size : std::as_const(sizes))
        g_questions[size] = make(questionRecipe(size, config),
                                 QStringLiteral("questions-%1").arg(size), config.regenerate);

    PackageRecipe docs;
    docs.questions = 50;
    docs.questionsPerTheme = 10;
    docs.themesPerCourse = 5;
    docs.questionsPerTest = 50;
    docs.seed = 2;
    // Two documents of docBytes each, one text and one Mixed, under the fixed ids the header
    // exposes.
    docs.extraDocs = {{kTextDoc, PackageRecipe::text, config.docBytes},
                      {kMixedDoc, PackageRecipe::Mixed, config.docBytes}};
    g_documents = make(docs, QStringLiteral("documents"), config.regenerate);

    PackageRecipe small;
    small.questions = 50;
    small.seed = 3;
    small.since = 90000; // no warning of old content in the timed start-ups
    g_small = make(small, QStringLiteral("small"), config.regenerate);
    // catalogues and chains copy small, seed and date included, and then add only their windows.
    PackageRecipe catalogues = small;
    catalogues.catalogueCourses = catalogues.catalogueTests = catalogues.catalogueDocs =
        config.catalogueItems;
    g_catalogues = make(catalogues, QStringLiteral("catalogues"), config.regenerate);
    PackageRecipe chains = small;
    chains.folderChain = config.chainDepth;
    g_chains = make(chains, QStringLiteral("chains"), config.regenerate);
    PackageRecipe longCourse;
    longCourse.questions = config.longCourseQuestions;
    longCourse.questionsPerTheme = 50;
    // Themes of 50 questions: 5000 questions give 100 themes, so perCourse is 5000 and the whole
    // package is one course and one test. Smoke's 100 give 2 themes.
    longCourse.themesPerCourse = config.longCourseQuestions / 50;
    longCourse.questionsPerTest = config.longCourseQuestions;
    longCourse.seed = 4;
    longCourse.since = small.since;
    g_longCourse = make(longCourse, QStringLiteral("long-course"), config.regenerate);

    PackageRecipe library;
    library.questions = 100;
    library.questionsPerTheme = 10;
    library.themesPerCourse = 5;
    library.questionsPerTest = 100;
    // With no small documents, the library holds only the searchDocs documents. Their ids start at
    // 20001, clear of the 9001 and 9002 used by the documents package.
    library.smallDocs = 0;
    library.seed = 3;
    for (int i = 0; i < config.searchDocs; ++i)
        library.extraDocs.append({20001 + i, PackageRecipe::text, config.searchDocBytes});
    g_searchLibrary = make(library, QStringLiteral("search-library"), config.regenerate);
}

const GeneratedPackage& BenchPackages::small()
{
    return g_small;
}

const GeneratedPackage& BenchPackages::catalogues()
{
    return g_catalogues;
}

const GeneratedPackage& BenchPackages::chains()
{
    return g_chains;
}

const GeneratedPackage& BenchPackages::longCourse()
{
    return g_longCourse;
}

const GeneratedPackage& BenchPackages::searchLibrary()
{
    return g_searchLibrary;
}

const BenchConfig& BenchPackages::config()
{
    return g_config;
}

const GeneratedPackage& BenchPackages::questions(int count)
{
    // An unknown count throws instead of inserting an empty entry into the map.
    const auto it = g_questions.find(count);
    if (it == g_questions.end())
        throw ZarvicError(QStringLiteral("no package of %1 questions was prepared").arg(count));
    return it->second;
}

const GeneratedPackage& BenchPackages::documents()
{
    return g_documents;
}

Content& BenchPackages::openedBase()
{
    // Relies on prepare having made the base size, otherwise questions throws.
    if (!g_base) {
        g_base = std::make_unique<Content>();
        g_base->open(questions(g_config.baseSize()).path);
    }
    return *g_base;
}

void BenchPackages::clearTempFiles()
{
    const QDir dir(TempFiles::folder());
    // Removes only the plain files directly in the folder and leaves subfolders alone. Failed
    // removals are ignored.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(info.absoluteFilePath());
}
