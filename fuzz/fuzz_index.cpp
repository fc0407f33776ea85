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
    g.GetTraining();
    g.GetTesting();
    g.GetCatalogue();
    IdList questions;
    for (LiveTreeNode* q = g.Questions.GetFirst(); q && questions.Count() < 50;
         q = q->GetNextSibling())
        questions.Add(q->Id().toInt());
    g.GetAdvice(questions);
    IdList acts;
    for (LiveTreeNode* d = g.DCT.GetFirst(); d && acts.Count() < 50; d = d->GetNext())
        acts.Add(d->Id().toInt());
    g.GetProps(acts);
    for (LiveTreeNode* t = g.Tests.GetFirst(); t; t = t->GetNext()) {
        if (t->Tag() == tagItem) {
            auto test = TestingProcess::CreateTest(g, t->Id().toInt());
            test->Start();
            test->Stop(psCompleted);
            break;
        }
    }
    for (LiveTreeNode* c = g.Courses.GetFirst(); c; c = c->GetNext()) {
        if (c->Tag() != tagItem)
            continue;
        TrainingProcess training(g, c->Id().toInt());
        training.FirstStep();
        for (int i = 0; i < training.StepCount() && i < 20; ++i) {
            BuildStepPage(training);
            BuildSolutionPage(training);
            training.NextStep();
        }
        auto test = TestingProcess::Create(g, c->Id().toInt());
        test->Start();
        test->Stop(psTimedOut);
        break;
    }
    for (LiveTreeNode* d = g.Docs.GetFirst(); d; d = d->GetNext()) {
        if (d->Tag() != tagItem)
            continue;
        try {
            const QString file = g.ExtractDoc(d->Id().toInt());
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
        g.ImagesDir = images;
        try {
            g.Open(file.path());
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
