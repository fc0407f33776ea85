// zarvic-bench: the player's costs measured against the floors of this machine, as ratios
// taken in the same run (see bench/README.md).
#include "BenchPackages.h"
#include "PeakMemory.h"
#include "PlayerRun.h"
#include "Summary.h"
#include "SyntheticText.h"

#include "core/archive/ZipArchive.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ChaosCipher.h"
#include "core/codec/ContentCipher.h"
#include "core/learning/TestingProcess.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/package/IndexValues.h"
#include "core/search/SearchIndex.h"
#include "core/search/SearchIndexer.h"
#include "core/settings/ContentKeys.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <pugixml.hpp>
#include <zip.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace zarvic::core;

namespace {
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The loader's parse options, so the floor parses exactly what the loader parses.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                 pugi::parse_comments | pugi::parse_doctype;

constexpr double kMB = 1048576.0;

// The floor of an open: read index.xml out of the package with libzip, in one read into a
// buffer of its stated size, and parse it with pugixml the way the loader does. Our own
// ZipArchive is not used, so a change to it does not move the floor. Returns false when the
// index cannot be read or parsed.
bool readAndParse(const QString& package, double& readSeconds, double& parseSeconds)
{
    const Clock::time_point t0 = Clock::now();
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray xml;
    zip_file_t* file = nullptr;
    const bool found = zip_stat(archive, "index.xml", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                       (file = zip_fopen_index(archive, st.index, 0)) != nullptr;
    if (found) {
        xml.resize(qsizetype(st.size));
        if (zip_fread(file, xml.data(), st.size) != zip_int64_t(st.size))
            xml.clear();
        zip_fclose(file);
    }
    zip_discard(archive);
    if (xml.isEmpty())
        return false;
    readSeconds += since(t0);
    const Clock::time_point t1 = Clock::now();
    pugi::xml_document doc;
    const bool ok =
        doc.load_buffer_inplace(xml.data(), size_t(xml.size()), kParseFlags, pugi::encoding_utf8);
    benchmark::DoNotOptimize(doc.first_child().internal_object());
    parseSeconds += since(t1);
    return ok;
}

// The enciphered values of a package's index as the loader deciphers them (character
// references replaced): the question texts and the pages of questions and themes.
QList<QByteArray> indexValues(const QString& package, double& readSeconds)
{
    ZipArchive zip;
    QByteArray xml;
    const Clock::time_point t0 = Clock::now();
    const int entry = zip.open(package) ? zip.indexOfLower(QStringLiteral("index.xml")) : -1;
    if (entry < 0 || !zip.read(entry, xml))
        return {};
    readSeconds += since(t0);
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(xml.data(), size_t(xml.size()), kParseFlags, pugi::encoding_utf8))
        return {};
    static const char* const questionFields[] = {"QUESTION", "SLIDE", "SLIDE_HINT", "SOLUTION"};
    static const char* const themeFields[] = {"INTRO", "OUTRO"};
    QList<QByteArray> values;
    QByteArray replaced;
    for (const pugi::xml_node record : doc.document_element().children()) {
        const bool question = std::strcmp(record.name(), "QUESTION") == 0;
        if (!question && std::strcmp(record.name(), "COURSETHEME") != 0)
            continue;
        const char* const* names = question ? questionFields : themeFields;
        for (int i = 0, n = question ? 4 : 2; i < n; ++i) {
            const char* text = record.child(names[i]).child_value();
            const qsizetype size = qsizetype(std::strlen(text));
            if (size == 0)
                continue;
            replaced.clear();
            values.append(IndexValues::replaceCharRefs(text, size, replaced)
                              ? replaced
                              : QByteArray(text, size));
        }
    }
    return values;
}

double openSeconds(const QString& package)
{
    auto global = std::make_unique<Content>();
    const Clock::time_point t0 = Clock::now();
    global->open(package);
    const double seconds = since(t0);
    global.reset(); // freeing the trees is not part of opening
    return seconds;
}

// 1. open of a package against reading and parsing its index.
void benchOpen(benchmark::State& state, int questions)
{
    const GeneratedPackage& pkg = BenchPackages::questions(questions);
    double open = 0, read = 0, parse = 0, ownRead = 0, decipher = 0;
    const QByteArray key = ContentKeys::content();
    for (auto _ : state) {
        if (!readAndParse(pkg.path, read, parse)) {
            state.SkipWithError("the index does not read or parse");
            return;
        }
        const double t = openSeconds(pkg.path);
        open += t;
        state.SetIterationTime(t);
        // What no open can go below: our own read of the index, and every value deciphered.
        const QList<QByteArray> values = indexValues(pkg.path, ownRead);
        const Clock::time_point t0 = Clock::now();
        for (const QByteArray& value : values)
            benchmark::DoNotOptimize(decipherText(value, key, ContentKeys::kContentChaos).size());
        decipher += since(t0);
    }
    const double n = double(state.iterations());
    state.counters["open_over_floor"] = open / (read + parse);
    // Deciphering alone on one thread, over the floor; and the least an open could take with
    // that work split evenly over every core and nothing else to do beside our read and the
    // parse, over the floor.
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["decipher_over_floor"] = decipher / (read + parse);
    state.counters["least_over_floor"] = (ownRead + parse + decipher / cores) / (read + parse);
    state.counters["open_over_parse"] = open / parse;
    state.counters["open_ms"] = open / n * 1e3;
    state.counters["ms_per_1000q"] = open / n * 1e3 * 1000.0 / double(questions);
    state.counters["floor_ms"] = (read + parse) / n * 1e3;
    state.counters["index_MB"] = double(pkg.indexBytes) / kMB;
}

// 2. Growth: the open of a larger package against the open of the base package, in turns; the
// floor's own growth is measured beside it, for comparison.
void benchGrowth(benchmark::State& state, int questions)
{
    const GeneratedPackage& base = BenchPackages::questions(BenchPackages::config().baseSize());
    const GeneratedPackage& pkg = BenchPackages::questions(questions);
    double baseTime = 0, time = 0, baseRead = 0, baseParse = 0, read = 0, parse = 0;
    for (auto _ : state) {
        if (!readAndParse(base.path, baseRead, baseParse) || !readAndParse(pkg.path, read, parse)) {
            state.SkipWithError("the index does not read or parse");
            return;
        }
        baseTime += openSeconds(base.path);
        const double t = openSeconds(pkg.path);
        time += t;
        state.SetIterationTime(t);
    }
    const double ratio = time / baseTime;
    state.counters["over_base_open"] = ratio;
    // 1.0 when the cost per question stays the same
    state.counters["per_question_vs_base"] = ratio * double(base.questions) / double(pkg.questions);
    state.counters["floor_over_base_floor"] = (read + parse) / (baseRead + baseParse);
}

// The blob's zlib stream, deciphered in memory the way the player deciphers it.
QByteArray blobStream(const GeneratedPackage& pkg, int docId)
{
    ZipArchive zip;
    QByteArray blob;
    if (!zip.open(pkg.path))
        return QByteArray();
    const int entry = zip.indexOfLower(Content::blobName(docId).toLower());
    if (entry < 0 || !zip.read(entry, blob) || blob.size() <= ContentKeys::kBlobSalt)
        return QByteArray();
    ChaosState state;
    initChaos(ContentKeys::blobPrefix() + blob.left(ContentKeys::kBlobSalt), state);
    QByteArray stream = blob.mid(ContentKeys::kBlobSalt);
    auto* p = reinterpret_cast<std::uint8_t*>(stream.data());
    for (qsizetype at = 0; at < stream.size(); at += 65536)
        applyChaos(p + at, p + at, std::min<qsizetype>(65536, stream.size() - at), 0, state);
    return stream;
}

// Inflates the whole stream in memory, into `out` over and over (1 MB: faster here than one
// buffer of the document's size, which costs the cache); the plain size, or -1 on error.
qint64 inflateAll(const QByteArray& stream, QByteArray& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
    }
    const qint64 size = qint64(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? size : -1;
}

// 3. Opening a document (extract, decipher, inflate, write) against inflating its stream in memory.
void benchDocument(benchmark::State& state, int docId)
{
    const GeneratedPackage& pkg = BenchPackages::documents();
    const QByteArray stream = blobStream(pkg, docId);
    const qint64 plainSize = BenchPackages::config().docBytes;
    QByteArray plain(1 << 20, Qt::Uninitialized);
    if (stream.isEmpty() || inflateAll(stream, plain) != plainSize) {
        state.SkipWithError("the document's blob does not decipher");
        return;
    }
    Content global;
    global.open(pkg.path);
    libdeflate_decompressor* whole = libdeflate_alloc_decompressor();
    QByteArray wholePlain(plainSize, Qt::Uninitialized);
    QByteArray cipher = stream;
    const QString written = BenchPackages::config().dataDir + QStringLiteral("/tmp/written.bin");
    double open = 0, inflateTime = 0, keystream = 0, wholeInflate = 0, write = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const qint64 size = inflateAll(stream, plain);
        inflateTime += since(t0);
        const Clock::time_point t1 = Clock::now();
        const QString file = global.extractDoc(docId);
        const double t = since(t1);
        open += t;
        state.SetIterationTime(t);
        if (size != plainSize || QFileInfo(file).size() != plainSize) {
            state.SkipWithError("the document opened with the wrong size");
            return;
        }
        BenchPackages::clearTempFiles();

        // The three steps no open of a document can leave out, each alone: the keystream over
        // the blob, libdeflate's inflate into a buffer of the document's size (reused), and
        // writing the document to a file.
        const Clock::time_point t2 = Clock::now();
        ChaosState chaos;
        initChaos(ContentKeys::blobPrefix(), chaos);
        auto* c = reinterpret_cast<std::uint8_t*>(cipher.data());
        applyChaos(c, c, cipher.size(), 0, chaos);
        keystream += since(t2);
        const Clock::time_point t3 = Clock::now();
        size_t got = 0;
        const libdeflate_result rc =
            libdeflate_zlib_decompress(whole, stream.constData(), size_t(stream.size()),
                                       wholePlain.data(), size_t(wholePlain.size()), &got);
        wholeInflate += since(t3);
        const Clock::time_point t4 = Clock::now();
        QFile out(written);
        const bool wrote = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                           out.write(wholePlain) == wholePlain.size();
        out.close();
        write += since(t4);
        QFile::remove(written);
        if (rc != LIBDEFLATE_SUCCESS || qint64(got) != plainSize || !wrote) {
            state.SkipWithError("libdeflate or the file write failed");
            return;
        }
    }
    libdeflate_free_decompressor(whole);
    const double n = double(state.iterations());
    state.counters["throughput_vs_inflate"] = inflateTime / open;
    state.counters["keystream_ms"] = keystream / n * 1e3;
    state.counters["libdeflate_ms"] = wholeInflate / n * 1e3;
    state.counters["write_ms"] = write / n * 1e3;
    // The best any open could reach on one thread: the floor over those three together.
    state.counters["best_vs_inflate"] = inflateTime / (keystream + wholeInflate + write);
    state.counters["open_MBps"] = double(plainSize) / kMB / (open / n);
    state.counters["inflate_MBps"] = double(plainSize) / kMB / (inflateTime / n);
    state.counters["blob_over_plain"] = double(stream.size()) / double(plainSize);
}

// 4. The keystream alone against OpenSSL's RC4 over the same bytes.
void benchKeystream(benchmark::State& state)
{
    constexpr qint64 size = 8 << 20;
    QByteArray a(size, Qt::Uninitialized), b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        a[i] = b[i] = char(i * 2654435761u >> 13);
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* defaults = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    if (!legacy || !rc4 || !ctx || EVP_EncryptInit_ex(ctx, rc4, nullptr, key, nullptr) != 1) {
        state.SkipWithError("OpenSSL's RC4 is not available (legacy provider)");
    } else {
        ChaosState chaos;
        initChaos(reinterpret_cast<const char*>(key), int(sizeof key), chaos);
        auto* pa = reinterpret_cast<std::uint8_t*>(a.data());
        auto* pb = reinterpret_cast<unsigned char*>(b.data());
        double chaosTime = 0, rc4Time = 0;
        for (auto _ : state) {
            const Clock::time_point t0 = Clock::now();
            applyChaos(pa, pa, size, 0, chaos);
            const double t = since(t0);
            chaosTime += t;
            const Clock::time_point t1 = Clock::now();
            int written = 0;
            EVP_EncryptUpdate(ctx, pb, &written, pb, int(size));
            rc4Time += since(t1);
            benchmark::DoNotOptimize(pa[size - 1]);
            benchmark::DoNotOptimize(pb[size - 1]);
            state.SetIterationTime(t);
        }
        const double n = double(state.iterations());
        state.counters["keystream_vs_rc4"] = rc4Time / chaosTime;
        state.counters["keystream_MBps"] = double(size) / kMB / (chaosTime / n);
        state.counters["rc4_MBps"] = double(size) / kMB / (rc4Time / n);
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc4);
    if (legacy)
        OSSL_PROVIDER_unload(legacy);
    if (defaults)
        OSSL_PROVIDER_unload(defaults);
}

// 5a. The page of a question step; the iterations walk through the question steps of a course.
void benchStepPage(benchmark::State& state)
{
    Content& global = BenchPackages::openedBase();
    TrainingProcess process(
        global, BenchPackages::questions(BenchPackages::config().baseSize()).firstCourseId);
    std::vector<ProcessStep*> steps;
    for (int i = 0; i < process.stepCount(); ++i) {
        if (process.stepAt(i)->stepType == stQuestion)
            steps.push_back(process.stepAt(i));
    }
    if (steps.empty()) {
        state.SkipWithError("the course has no question steps");
        return;
    }
    size_t next = 0;
    double total = 0;
    for (auto _ : state) {
        process.setCurrentStep(steps[next++ % steps.size()]);
        const Clock::time_point t0 = Clock::now();
        const QString page = buildStepPage(process);
        const double t = since(t0);
        total += t;
        state.SetIterationTime(t);
        if (page.isEmpty()) {
            state.SkipWithError("an empty step page");
            return;
        }
    }
    state.counters["page_ms"] = total / double(state.iterations()) * 1e3;
}

// 5b. Assembling a test: a catalogue test (createTest) or the final test of a course (create).
void benchTestAssembly(benchmark::State& state, bool catalogue)
{
    Content& global = BenchPackages::openedBase();
    const GeneratedPackage& pkg = BenchPackages::questions(BenchPackages::config().baseSize());
    const int expected = BenchPackages::config().testQuestions;
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        std::unique_ptr<TestingProcess> test =
            catalogue ? TestingProcess::createTest(global, pkg.firstTestId)
                      : TestingProcess::create(global, pkg.firstCourseId);
        const double t = since(t0);
        total += t;
        state.SetIterationTime(t);
        if (test->stepCount() != expected) {
            state.SkipWithError("the test does not hold every question");
            return;
        }
    }
    state.counters["assembly_ms"] = total / double(state.iterations()) * 1e3;
    state.counters["questions"] = expected;
}

// Runs the peak-memory child with `option` once per iteration, timing it: the largest growth
// (peak less the resident size before) and the largest whole-process peak, in bytes. False,
// with the benchmark ended by the child's error, when a run failed.
bool peakOfChild(benchmark::State& state, const QString& option, double& growth, double& process)
{
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const PeakMemory::Result r = PeakMemory::measure(
            {option, QStringLiteral("--peak-temp=") + BenchPackages::config().dataDir +
                         QStringLiteral("/tmp-child")});
        state.SetIterationTime(since(t0));
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return false;
        }
        growth = std::max(growth, double(r.peak - r.before));
        process = std::max(process, double(r.peak));
    }
    return true;
}

// 6. Peak memory of an open package over its index size, in a fresh process.
void benchPeakOpen(benchmark::State& state, int questions)
{
    const GeneratedPackage& pkg = BenchPackages::questions(questions);
    double growth = 0, process = 0;
    if (!peakOfChild(state, QStringLiteral("--peak-open=") + pkg.path, growth, process))
        return;
    state.counters["peak_over_index"] = growth / double(pkg.indexBytes);
    state.counters["process_peak_over_index"] = process / double(pkg.indexBytes);
    state.counters["peak_MB"] = growth / kMB;
}

// The same for opening a document: a second full copy of the document would show here.
void benchPeakDocument(benchmark::State& state, int docId)
{
    const GeneratedPackage& pkg = BenchPackages::documents();
    double growth = 0, process = 0;
    if (!peakOfChild(state, QStringLiteral("--peak-doc=%1:%2").arg(pkg.path).arg(docId), growth,
                     process))
        return;
    state.counters["peak_over_document"] = growth / double(BenchPackages::config().docBytes);
    state.counters["peak_MB"] = growth / kMB;
}

// The player started with `package` and ended as soon as its main window's tabs are shown
// (with `extra`, for example a learning window shown on top).
PlayerRun playerShown(const GeneratedPackage& package, const QStringList& extra = {})
{
    return PlayerRun::run(QStringLiteral(ZARVIC_PLAYER),
                          QStringList{QStringLiteral("--quit-when-shown")} + extra +
                              QStringList{QStringLiteral("open=") + package.path},
                          BenchPackages::config().dataDir + QStringLiteral("/player-home"));
}

enum WindowPackage
{
    Catalogues,
    Chains
};

// 7. The player from start to its main window painted (the line "shown" on its output) with a
// large package, less the same with a small package, over the open of the large package
// alone; in turns. The player's end (freeing the content) is not part of it. The peak
// resident size of the player with the large package, less that with the small one, over the
// large package's index size.
void benchWindow(benchmark::State& state, WindowPackage which)
{
    const GeneratedPackage& big =
        which == Catalogues ? BenchPackages::catalogues() : BenchPackages::chains();
    const GeneratedPackage& small = BenchPackages::small();
    double bigTime = 0, smallTime = 0, open = 0;
    qint64 bigPeak = 0, smallPeak = 0;
    for (auto _ : state) {
        const PlayerRun s = playerShown(small);
        const PlayerRun b = playerShown(big);
        if (!s.ok || !b.ok) {
            state.SkipWithError(qPrintable(s.ok ? b.error : s.error));
            return;
        }
        if (s.shownSeconds == 0 || b.shownSeconds == 0) {
            state.SkipWithError("the player did not say \"shown\"");
            return;
        }
        open += openSeconds(big.path);
        smallTime += s.shownSeconds;
        bigTime += b.shownSeconds;
        smallPeak = std::max(smallPeak, s.peakBytes);
        bigPeak = std::max(bigPeak, b.peakBytes);
        state.SetIterationTime(b.shownSeconds);
    }
    const double n = double(state.iterations());
    state.counters["window_over_open"] = (bigTime - smallTime) / open;
    state.counters["shown_ms"] = bigTime / n * 1e3;
    state.counters["small_shown_ms"] = smallTime / n * 1e3;
    state.counters["open_ms"] = open / n * 1e3;
    state.counters["peak_over_index"] = double(bigPeak - smallPeak) / double(big.indexBytes);
    state.counters["process_peak_over_index"] = double(bigPeak) / double(big.indexBytes);
    state.counters["peak_MB"] = double(bigPeak) / kMB;
    state.counters["index_MB"] = double(big.indexBytes) / kMB;
}

// 8. The training window of a long course shown on top of the main window: the player shown
// with the window less the player shown without it, in turns.
void benchTrainingWindow(benchmark::State& state)
{
    const GeneratedPackage& pkg = BenchPackages::longCourse();
    int steps = 0;
    {
        Content global;
        global.open(pkg.path);
        steps = TrainingProcess(global, pkg.firstCourseId).stepCount();
    }
    const QStringList show{QStringLiteral("--show"),
                           QStringLiteral("training:%1").arg(pkg.firstCourseId)};
    double mainTime = 0, withTraining = 0;
    for (auto _ : state) {
        const PlayerRun m = playerShown(pkg);
        const PlayerRun t = playerShown(pkg, show);
        if (!m.ok || !t.ok) {
            state.SkipWithError(qPrintable(m.ok ? t.error : m.error));
            return;
        }
        mainTime += m.seconds;
        withTraining += t.seconds;
        state.SetIterationTime(t.seconds);
    }
    const double n = double(state.iterations());
    state.counters["training_ms"] = (withTraining - mainTime) / n * 1e3;
    state.counters["shown_ms"] = mainTime / n * 1e3;
    state.counters["steps"] = steps;
}

// 9. Search. The index of the generated library, built on this thread as the player's worker
// builds it, against the text it holds.
QString searchFolder()
{
    return BenchPackages::config().dataDir + QStringLiteral("/tmp/search");
}

bool g_searchIndexed = false;

void benchSearchIndex(benchmark::State& state)
{
    Content global;
    global.open(BenchPackages::searchLibrary().path);
    const SearchSources sources = collectSearchSources(global);
    double seconds = 0, extract = 0, index = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        SearchIndexer indexer(sources, searchFolder());
        const std::atomic_bool stop = false;
        const Clock::time_point t0 = Clock::now();
        indexer.run({}, stop);
        const double t = since(t0);
        state.SetIterationTime(t);
        if (!indexer.problems().isEmpty()) {
            state.SkipWithError(qPrintable(indexer.problems().constFirst()));
            return;
        }
        seconds += t;
        bytes += indexer.textBytes();
        extract += indexer.extractMs();
        index += indexer.indexMs();
    }
    g_searchIndexed = true;
    const double n = double(state.iterations());
    state.counters["text_MBps"] = double(bytes) / kMB / seconds;
    state.counters["text_MB"] = double(bytes) / kMB / n;
    state.counters["extract_share"] = extract / (extract + index);
    state.counters["documents"] = double(sources.documents.size());
    state.counters["package_MB"] =
        double(QFileInfo(BenchPackages::searchLibrary().path).size()) / kMB;
}

// Queries of the kinds a learner types, from the words of the library's own vocabulary: one
// word in another form, two words, a phrase, a prefix.
QStringList searchQueries(int count)
{
    SyntheticText t(7);
    QStringList queries;
    static const QRegularExpression word(QStringLiteral("\\w{6,}"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    while (queries.size() < count) {
        QStringList words;
        auto it = word.globalMatch(t.sentence(8));
        while (it.hasNext())
            words.append(it.next().captured().toLower());
        if (words.size() < 3)
            continue;
        switch (queries.size() % 4) {
        case 0:
            queries.append(words[0].chopped(1));
            break;
        case 1:
            queries.append(words[0] + QLatin1Char(' ') + words[2]);
            break;
        case 2:
            queries.append(QLatin1Char('"') + words[1] + QLatin1Char(' ') + words[2] +
                           QLatin1Char('"'));
            break;
        default:
            queries.append(words[1].left(4) + QLatin1Char('*'));
            break;
        }
    }
    return queries;
}

void benchSearchQuery(benchmark::State& state)
{
    if (!g_searchIndexed) {
        Content global;
        global.open(BenchPackages::searchLibrary().path);
        SearchIndexer indexer(collectSearchSources(global), searchFolder());
        const std::atomic_bool stop = false;
        indexer.run({}, stop);
        g_searchIndexed = true;
    }
    SearchIndex index(searchFolder());
    const QStringList queries = searchQueries(200);
    std::vector<double> times;
    double hits = 0;
    for (auto _ : state) {
        double total = 0;
        for (const QString& query : queries) {
            const Clock::time_point t0 = Clock::now();
            const QList<SearchHit> found = index.search(query, 20);
            const double t = since(t0);
            total += t;
            times.push_back(t);
            hits += double(found.size());
        }
        state.SetIterationTime(total);
    }
    std::sort(times.begin(), times.end());
    state.counters["p95_ms"] = times[size_t(double(times.size() - 1) * 0.95)] * 1e3;
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["hits_per_query"] = hits / double(times.size());
}

// The player shown (its main window painted, "shown" on its output) with the index worker and
// with the worker left out (--no-search-index), `pairs` times in turns per iteration: how much
// the indexing delays the first paint, from the medians of the two kinds of run (a start-up of
// the library's 150 ms varies by ±20 ms from run to run here).
void benchSearchFirstPaint(benchmark::State& state, bool catalogues, int pairs)
{
    const GeneratedPackage& pkg =
        catalogues ? BenchPackages::catalogues() : BenchPackages::searchLibrary();
    std::vector<double> with, without;
    for (auto _ : state) {
        double iteration = 0;
        for (int i = 0; i < pairs; ++i) {
            const PlayerRun off = playerShown(pkg, {QStringLiteral("--no-search-index")});
            const PlayerRun on = playerShown(pkg);
            if (!off.ok || !on.ok || off.shownSeconds == 0 || on.shownSeconds == 0) {
                state.SkipWithError(!off.ok || !on.ok ? qPrintable(off.ok ? on.error : off.error)
                                                      : "the player did not say it was shown");
                return;
            }
            with.push_back(on.shownSeconds);
            without.push_back(off.shownSeconds);
            iteration += on.shownSeconds;
        }
        state.SetIterationTime(iteration);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double on = median(with), off = median(without);
    state.counters["delay_share"] = (on - off) / off;
    state.counters["shown_ms"] = on * 1e3;
    state.counters["shown_without_index_ms"] = off * 1e3;
    state.counters["runs"] = double(with.size());
}

// What the user-interface thread does before the worker starts, for the package of 50,000
// courses: the list of sources (one training process per course) in all, and the longest of
// the slices the player does it in.
void benchSearchSources(benchmark::State& state)
{
    Content global;
    global.open(BenchPackages::catalogues().path);
    double total = 0, longest = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        SearchSourceCollector collector(global);
        for (bool done = false; !done;) {
            const Clock::time_point s0 = Clock::now();
            done = collector.collectFor(SearchSourceCollector::kSliceMs);
            longest = std::max(longest, since(s0));
        }
        const SearchSources sources = collector.take();
        const double t = since(t0);
        total += t;
        items = sources.documents.size() + sources.steps.size();
        state.SetIterationTime(t);
    }
    state.counters["sources_ms"] = total / double(state.iterations()) * 1e3;
    state.counters["longest_slice_ms"] = longest * 1e3;
    state.counters["items"] = double(items);
}

// The index worker's memory: the growth of a fresh process while it builds the index.
void benchPeakIndex(benchmark::State& state)
{
    double growth = 0, process = 0;
    if (!peakOfChild(state, QStringLiteral("--peak-index=") + BenchPackages::searchLibrary().path,
                     growth, process))
        return;
    state.counters["peak_MB"] = growth / kMB;
}

// Runs a benchmark body; a failure of the program under test ends the benchmark with its message.
template <typename Body, typename... Args>
void guarded(benchmark::State& state, Body body, Args... args)
{
    try {
        body(state, args...);
    } catch (const ZarvicError& e) {
        state.SkipWithError(e.what());
    }
}

template <typename Body, typename... Args>
benchmark::internal::Benchmark* add(const std::string& name, Body body, Args... args)
{
    return benchmark::RegisterBenchmark(
               name.c_str(), [=](benchmark::State& state) { guarded(state, body, args...); })
        ->UseManualTime();
}

std::string str(const QString& s)
{
    return s.toStdString();
}

std::vector<SummaryReporter::Figure> registerBenchmarks(const BenchConfig& c)
{
    using F = SummaryReporter;
    std::vector<F::Figure> figures;
    const int base = c.baseSize();
    for (int size : c.openSizes) {
        const std::string name = str(QStringLiteral("open/%1").arg(size));
        add(name, benchOpen, size)->Unit(benchmark::kMillisecond);
        figures.push_back(
            {str(QStringLiteral("1. open / read+parse floor, %1 questions").arg(size)), name,
             "open_over_floor", size == base ? F::AtMost : F::Context, 2.0});
    }
    for (int size : c.openSizes) {
        if (size == base)
            continue;
        const std::string name = str(QStringLiteral("growth/%1").arg(size));
        // Three pairs of opens per repetition: a single pair is at the mercy of one slow open.
        add(name, benchGrowth, size)->Iterations(3)->Unit(benchmark::kMillisecond);
        const bool targeted = size == 5 * base;
        figures.push_back(
            {str(QStringLiteral("2. open %1 / open %2 questions").arg(size).arg(base)), name,
             "over_base_open", targeted ? F::AtMost : F::Context, 5.5});
        figures.push_back(
            {str(QStringLiteral("   cost per question, %1 vs %2 (1 = linear)").arg(size).arg(base)),
             name, "per_question_vs_base", F::Context, 0});
        figures.push_back({str(QStringLiteral("   the floor's own growth, %1 / %2 questions")
                                   .arg(size)
                                   .arg(base)),
                           name, "floor_over_base_floor", F::Context, 0});
    }
    add("document/text", benchDocument, BenchPackages::kTextDoc)->Unit(benchmark::kMillisecond);
    add("document/mixed", benchDocument, BenchPackages::kMixedDoc)->Unit(benchmark::kMillisecond);
    figures.push_back({"3. text document open / inflate throughput", "document/text",
                       "throughput_vs_inflate", F::AtLeast, 1.3});
    figures.push_back({"3. mixed document open / inflate throughput", "document/mixed",
                       "throughput_vs_inflate", F::AtLeast, 1.0});
    add("keystream", benchKeystream)->Unit(benchmark::kMillisecond);
    figures.push_back({"4. keystream / OpenSSL RC4 throughput", "keystream", "keystream_vs_rc4",
                       F::AtLeast, 1.25});
    add("step_page", benchStepPage)->Unit(benchmark::kMicrosecond);
    figures.push_back(
        {"5. step page of a question step, ms", "step_page", "page_ms", F::AtMost, 1.0});
    add("test_assembly/CreateTest", benchTestAssembly, true)->Unit(benchmark::kMillisecond);
    add("test_assembly/Create", benchTestAssembly, false)->Unit(benchmark::kMillisecond);
    const QString tq = QString::number(c.testQuestions);
    figures.push_back(
        {str(QStringLiteral("5. catalogue test of %1 questions (CreateTest), ms").arg(tq)),
         "test_assembly/CreateTest", "assembly_ms", F::AtMost, 20.0});
    figures.push_back(
        {str(QStringLiteral("5. course final test of %1 questions (Create), ms").arg(tq)),
         "test_assembly/Create", "assembly_ms", F::AtMost, 20.0});
    const std::string peak = str(QStringLiteral("peak_memory/open/%1").arg(c.peakSize));
    add(peak, benchPeakOpen, c.peakSize)->Iterations(1)->Unit(benchmark::kMillisecond);
    figures.push_back({str(QStringLiteral("6. peak memory of the open / index size, %1 questions")
                               .arg(c.peakSize)),
                       peak, "peak_over_index", F::AtMost, 3.0});
    figures.push_back(
        {"   whole process peak / index size", peak, "process_peak_over_index", F::Context, 0});
    add("peak_memory/document/text", benchPeakDocument, BenchPackages::kTextDoc)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    add("peak_memory/document/mixed", benchPeakDocument, BenchPackages::kMixedDoc)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    add("window/catalogues", benchWindow, Catalogues)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("window/chains", benchWindow, Chains)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("window/training", benchTrainingWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
    const QString items = QString::number(c.catalogueItems);
    figures.push_back(
        {str(QStringLiteral("7. main window, %1 courses, tests, documents: (shown - small) / open")
                 .arg(items)),
         "window/catalogues", "window_over_open", F::AtMost, 1.5});
    figures.push_back({str(QStringLiteral("   the same, chains of %1 folders").arg(c.chainDepth)),
                       "window/chains", "window_over_open", F::Context, 0});
    figures.push_back(
        {str(QStringLiteral("7. training window of a %1-question course over the main window, ms")
                 .arg(c.longCourseQuestions)),
         "window/training", "training_ms", F::AtMost, 200.0});
    figures.push_back(
        {str(QStringLiteral("8. player peak memory, %1 of each (less a small package) / index")
                 .arg(items)),
         "window/catalogues", "peak_over_index", F::AtMost, 4.0});
    figures.push_back({"   whole player process peak / index size", "window/catalogues",
                       "process_peak_over_index", F::Context, 0});
    figures.push_back({"6. peak memory of a text document open / its size",
                       "peak_memory/document/text", "peak_over_document", F::AtMost, 2.5});
    figures.push_back({"6. peak memory of a mixed document open / its size",
                       "peak_memory/document/mixed", "peak_over_document", F::AtMost, 2.5});
    const QString library =
        QStringLiteral("%1 documents / %2 KB").arg(c.searchDocs).arg(c.searchDocBytes >> 10);
    add("search/index", benchSearchIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
    figures.push_back(
        {str(QStringLiteral("9. search index, MB of text a second on one core, %1").arg(library)),
         "search/index", "text_MBps", F::AtLeast, 10.0});
    figures.push_back({"   share of the time in deciphering and extraction", "search/index",
                       "extract_share", F::Context, 0});
    figures.push_back({"   MB of text indexed", "search/index", "text_MB", F::Context, 0});
    add("search/query", benchSearchQuery)->Iterations(1)->Unit(benchmark::kMillisecond);
    figures.push_back({"9. query with snippets of 20 hits, 95th percentile, ms", "search/query",
                       "p95_ms", F::AtMost, 10.0});
    figures.push_back({"   median, ms", "search/query", "median_ms", F::Context, 0});
    add("search/first_paint/library", benchSearchFirstPaint, false, 10)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    figures.push_back(
        {"9. first paint delayed by the indexing, share (library of " + str(library) + ")",
         "search/first_paint/library", "delay_share", F::AtMost, 0.05});
    figures.push_back({"   main window painted with the indexing, ms", "search/first_paint/library",
                       "shown_ms", F::Context, 0});
    figures.push_back({"   main window painted without it, ms", "search/first_paint/library",
                       "shown_without_index_ms", F::Context, 0});
    add("search/first_paint/catalogues", benchSearchFirstPaint, true, 3)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    figures.push_back(
        {str(QStringLiteral("9. first paint delayed by the indexing, share (%1 courses, tests, "
                            "documents)")
                 .arg(items)),
         "search/first_paint/catalogues", "delay_share", F::AtMost, 0.05});
    figures.push_back({"   main window painted with the indexing, ms",
                       "search/first_paint/catalogues", "shown_ms", F::Context, 0});
    figures.push_back({"   main window painted without it, ms", "search/first_paint/catalogues",
                       "shown_without_index_ms", F::Context, 0});
    add("search/sources", benchSearchSources)->Iterations(1)->Unit(benchmark::kMillisecond);
    figures.push_back(
        {str(QStringLiteral("9. list of sources on the interface thread, %1 courses, ms")
                 .arg(items)),
         "search/sources", "sources_ms", F::Context, 0});
    figures.push_back({"   its longest slice between the window's events, ms", "search/sources",
                       "longest_slice_ms", F::Context, 0});
    add("peak_memory/search_index", benchPeakIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
    figures.push_back({"9. peak memory of the index worker, MB", "peak_memory/search_index",
                       "peak_MB", F::AtMost, 200.0});
    return figures;
}

// The value of "--name=value" in argv, removed from argv; `found` tells whether it was there.
QString takeOption(int& argc, char** argv, const char* name, bool* found = nullptr)
{
    const std::string prefix = std::string("--") + name;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, prefix.c_str(), prefix.size()) != 0 ||
            (arg[prefix.size()] != '=' && arg[prefix.size()] != 0))
            continue;
        const QString value =
            arg[prefix.size()] == '=' ? QString::fromLocal8Bit(arg + prefix.size() + 1) : QString();
        for (int k = i; k + 1 < argc; ++k)
            argv[k] = argv[k + 1];
        --argc;
        if (found)
            *found = true;
        return value;
    }
    if (found)
        *found = false;
    return QString();
}

bool hasPrefix(int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // The document benchmarks open the same 20 MB document hundreds of times in one process:
    // more than the player lets one run unpack, which is not what they measure.
    if (!qEnvironmentVariableIsSet("ZARVIC_EXTRACT_LIMIT_MB"))
        qputenv("ZARVIC_EXTRACT_LIMIT_MB", "1048576");
    QCoreApplication app(argc, argv);

    // A child started by the peak-memory benchmarks.
    bool childOpen = false, childDoc = false;
    const QString openArg = takeOption(argc, argv, "peak-open", &childOpen);
    const QString docArg = takeOption(argc, argv, "peak-doc", &childDoc);
    bool childIndex = false;
    const QString indexArg = takeOption(argc, argv, "peak-index", &childIndex);
    const QString tempArg = takeOption(argc, argv, "peak-temp");
    if (childOpen)
        return PeakMemory::childOpen(openArg, tempArg);
    if (childIndex)
        return PeakMemory::childIndex(indexArg, tempArg);
    if (childDoc) {
        const qsizetype colon = docArg.lastIndexOf(QLatin1Char(':'));
        return PeakMemory::childDocument(docArg.left(colon), docArg.mid(colon + 1).toInt(),
                                         tempArg);
    }

    bool quick = false, smoke = false, regenerate = false, dirGiven = false;
    takeOption(argc, argv, "quick", &quick);
    takeOption(argc, argv, "smoke", &smoke);
    takeOption(argc, argv, "regenerate", &regenerate);
    QString dataDir = takeOption(argc, argv, "data-dir", &dirGiven);
    if (!dirGiven)
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");

    // Medians of five runs unless told otherwise.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!hasPrefix(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!hasPrefix(argc, argv, "--benchmark_display_aggregates_only") &&
        !hasPrefix(argc, argv, "--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    BenchConfig config = BenchConfig::forMode(smoke   ? BenchConfig::Smoke
                                              : quick ? BenchConfig::Quick
                                                      : BenchConfig::Full,
                                              QDir(dataDir).absolutePath());
    config.regenerate = regenerate;
    try {
        BenchPackages::prepare(config);
    } catch (const ZarvicError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    SummaryReporter reporter(registerBenchmarks(config));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool ok = reporter.printSummary(stdout);
    BenchPackages::clearTempFiles();
    return ok ? 0 : 1;
}
