#pragma once

#include "PackageGenerator.h"

#include <QList>
#include <QString>
#include <map>

namespace zarvic::core {
class Content;
}

// What one run of the benchmark measures and where its packages live.
struct BenchConfig
{
    enum Mode
    {
        Full,
        Quick,
        Smoke
    };
    Mode mode = Full;
    // Packages are made here once and reused while their recipe is unchanged.
    QString dataDir;
    bool regenerate = false;

    // Question counts of the opened packages; the first is the base of the growth figures.
    QList<int> openSizes;
    // The package whose peak memory is measured.
    int peakSize = 0;
    // Size of each of the two documents.
    qint64 docBytes = 0;
    // questions in the assembled test and in the first course.
    int testQuestions = 0;
    // The windows: courses, tests and documents of the catalogue package (each), the depth of
    // the folder chains, and the questions of the long course (themes of 50).
    int catalogueItems = 0;
    int chainDepth = 0;
    int longCourseQuestions = 0;
    // The library of the search figures: this many HTML documents of this size.
    int searchDocs = 0;
    qint64 searchDocBytes = 0;

    static BenchConfig forMode(Mode mode, const QString& dataDir);
    int baseSize() const { return openSizes.constFirst(); }
};

// The packages of a run, made (or found) before any timing starts.
class BenchPackages
{
public:
    static constexpr int kTextDoc = 9001;
    static constexpr int kMixedDoc = 9002;

    // Makes every package `config` needs; progress goes to stderr. Throws ZarvicError.
    static void prepare(const BenchConfig& config);
    static const BenchConfig& config();

    static const GeneratedPackage& questions(int count);
    static const GeneratedPackage& documents();
    // For the windows: a small package, a catalogue of many courses, tests and documents,
    // chains of nested folders, a package whose first course is long.
    static const GeneratedPackage& small();
    static const GeneratedPackage& catalogues();
    static const GeneratedPackage& chains();
    static const GeneratedPackage& longCourse();
    // The library whose documents the search figures index.
    static const GeneratedPackage& searchLibrary();
    // The base package, opened once and kept for the process benchmarks.
    static zarvic::core::Content& openedBase();
    // Removes the files that opening documents left in the temporary folder.
    static void clearTempFiles();
};
