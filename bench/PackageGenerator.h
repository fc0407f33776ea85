#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// Synthetic content packages of any size, written as a plain source folder (index.xml with
// plain texts, docs/, Image/) and packed by the project's own packer, so they are enciphered
// and laid out exactly as the player expects.
//
// The content: nested course folders; courses of `themesPerCourse` themes, each theme with an
// introduction, `questionsPerTheme` questions, an act list (C2P) and a conclusion; nested test
// folders with tests of `questionsPerTest` questions in sections of 100; every question with
// four enciphered texts (a question with answer lines "1) ...", a slide, a hint, a solution) and
// one to three act references (Q2P); a tree of acts (codes, laws with their articles, letters)
// pointing into library documents; nested library categories; documents of chosen sizes.
struct PackageRecipe
{
    enum DocKind
    {
        SmallText,
        text,
        Mixed
    };
    struct Doc
    {
        int id;
        DocKind kind;
        qint64 bytes;
    };

    int questions = 1000;
    int questionsPerTheme = 50;
    int themesPerCourse = 20;
    int questionsPerTest = 1000;
    // Small library documents of a few kilobytes that the acts point to.
    int smallDocs = 20;
    // Extra documents (ids from 9001 up, see `extraDocs`).
    QList<Doc> extraDocs;
    int images = 30;
    // Catalogue packages: this many more courses, tests and library documents, each as small
    // as the format allows (a course of one theme with one question, a test of one section with
    // one question, a document record without a file), side by side in one folder of each kind.
    int catalogueCourses = 0;
    int catalogueTests = 0;
    int catalogueDocs = 0;
    // A chain of this many nested course folders, test folders and library categories, with
    // one course, test and document at its bottom.
    int folderChain = 0;
    // The content's date (days since 30 December 1899). The player warns of content older
    // than 90 days and offers the publisher's site; the window figures use a later date.
    int since = 46000;
    std::uint64_t seed = 1;

    // A line that identifies the recipe, to tell whether a package made earlier still fits.
    QString stamp() const;
};

struct GeneratedPackage
{
    QString path;
    // Size of index.xml inside the package (enciphered form, as the player reads it).
    qint64 indexBytes = 0;
    int questions = 0;
    // The first course (questionsPerTheme * themesPerCourse questions) and the first test.
    int firstCourseId = 0;
    int firstTestId = 0;
};

namespace PackageGenerator {
// Writes the plain source of `recipe` into `sourceDir` (created; existing files replaced).
void writeSource(const PackageRecipe& recipe, const QString& sourceDir);
// writeSource into a scratch folder beside `packagePath`, then packs it. Reuses a package made
// earlier from the same recipe (a ".stamp" file beside it) unless `force`. Throws ZarvicError when
// packing fails.
GeneratedPackage make(const PackageRecipe& recipe, const QString& packagePath, bool force = false);
} // namespace PackageGenerator
