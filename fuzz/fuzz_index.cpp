// The package loader on a package held in memory: the input is a whole package when it starts
// like a ZIP archive, otherwise the content index, put into a package as index.xml. The
// package is loaded the player's way and the author's way (ContentChecker), and what was
// built is walked: queries, the training steps and pages of the first course, a test of it.
#include "FuzzSupport.h"

#include "core/authoring/ContentChecker.h"
#include "core/base/ZarvicError.h"
#include "core/learning/TestingProcess.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"

#include <QDir>
#include <sys/mman.h>
#include <unistd.h>

using namespace zarvic::core;

namespace {
// A file that exists only in memory, reachable by a path for the ZIP reader.
class MemoryFile
{
public:
    explicit MemoryFile(const QByteArray& bytes) : m_fd(::memfd_create("package", MFD_CLOEXEC))
    {
        qsizetype done = 0;
        while (m_fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};

void walk(Content& g)
{
    g.getTraining();
    g.getTesting();
    g.getCatalogue();
    IdList questions;
    for (LiveTreeNode* q = g.questions.getFirst(); q && questions.count() < 50;
         q = q->getNextSibling())
        questions.add(q->id().toInt());
    g.getAdvice(questions);
    IdList acts;
    for (LiveTreeNode* d = g.DCT.getFirst(); d && acts.count() < 50; d = d->getNext())
        acts.add(d->id().toInt());
    g.getProps(acts);
    for (LiveTreeNode* t = g.tests.getFirst(); t; t = t->getNext()) {
        if (t->tag() == tagItem) {
            auto test = TestingProcess::createTest(g, t->id().toInt());
            test->start();
            test->stop(psCompleted);
            break;
        }
    }
    for (LiveTreeNode* c = g.courses.getFirst(); c; c = c->getNext()) {
        if (c->tag() != tagItem)
            continue;
        TrainingProcess training(g, c->id().toInt());
        training.firstStep();
        for (int i = 0; i < training.stepCount() && i < 20; ++i) {
            buildStepPage(training);
            buildSolutionPage(training);
            training.nextStep();
        }
        auto test = TestingProcess::create(g, c->id().toInt());
        test->start();
        test->stop(psTimedOut);
        break;
    }
    for (LiveTreeNode* d = g.docs.getFirst(); d; d = d->getNext()) {
        if (d->tag() != tagItem)
            continue;
        try {
            const QString file = g.extractDoc(d->id().toInt());
            if (!file.isEmpty())
                QFile::remove(file);
        } catch (const ZarvicError&) {
        }
        break;
    }
}

// Nothing but the folders the program was given, and no file left in the temporary folder.
void checkNothingElseWritten()
{
    const QStringList top = QDir(FuzzSupport::workDir())
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        FuzzSupport::check(name == QLatin1String("data") || name == QLatin1String("temp") ||
                               name == QLatin1String("images"),
                           "a file was written outside the images folder");
    const QStringList temp = QDir(FuzzSupport::workDir() + QStringLiteral("temp"))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : temp)
        FuzzSupport::check(name == QLatin1String("zarvicimages"),
                           "a file was left in the temporary folder");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const QByteArray package =
        input.startsWith("PK") ? input : FuzzSupport::storedZip("index.xml", input);
    const MemoryFile file(package);
    const QString images = FuzzSupport::workDir() + QStringLiteral("images");
    {
        Content g;
        g.imagesDir = images;
        try {
            g.open(file.path());
        } catch (const ZarvicError&) {
        }
        walk(g);
    }
    try {
        ContentChecker::check(file.path());
    } catch (const ZarvicError&) {
    }
    checkNothingElseWritten();
    // The next input starts afresh.
    QDir(images).removeRecursively();
    QDir(FuzzSupport::workDir() + QStringLiteral("temp/zarvicimages")).removeRecursively();
    return 0;
}
