/*
 * Checks that stored course progress, meaning the step a learner reached and which steps were
 * shown, comes back into a TrainingProcess, also when the package changed between runs.
 * saveCourseProgress writes an INI file at courseProgressFileName with a section per course.
 * loadCourseProgress reads it back into a CourseResumePoint and marks the restored steps
 * completed. XDG_DATA_HOME points into the temporary folder so the file lives there, and init
 * deletes it before each test.
 */
#include "TestSupport.h"
#include "core/learning/CourseProgress.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

using namespace TestSupport;

class TestProgress : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The fixture's index.xml as read, so each row can replace bytes in it and pack a changed
    // package.
    QByteArray m_index;
    std::unique_ptr<Content> m_global;

    // Packs index as a package called name under the temporary folder and opens it, with a course
    // exam so the testing step is in the list. The original and a changed package therefore differ
    // only in the replaced bytes.
    std::unique_ptr<Content> load(const QByteArray& index, const QString& name)
    {
        auto content = std::make_unique<Content>();
        content->open(packIndex(QString::fromUtf8(index), m_dir.path(), name));
        content->examMethod = etCourse;
        return content;
    }

    // The course studied up to step `last` (zero-based), each step shown, and recorded.
    void studyUpTo(int last)
    {
        // Each step up to last is made current in turn and marked completed, so the saved place is
        // last and steps 0 to last count as shown.
        TrainingProcess p(*m_global, 40);
        for (int i = 0; i <= last; ++i) {
            p.setCurrentStep(p.stepAt(i));
            p.stepAt(i)->status = ssCompleted;
        }
        saveCourseProgress(p);
    }

private slots:
    void initTestCase()
    {
        // Set before any file name is built, so the progress file is made under the temporary
        // folder.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
        usePrivateTemp(m_dir.path());
        m_index = readFile(dataDir(QStringLiteral("course")) + QStringLiteral("/index.xml"));
        m_global = load(m_index, QStringLiteral("original"));
    }

    // Each test starts with no stored progress.
    void init() { QFile::remove(courseProgressFileName()); }

    // The package changed between two runs: the learner lands on the step that was left, or
    // on the nearest step that is still there (an earlier one at equal distance), or at the
    // start; never on a step that is not the one stored or its nearest neighbour.
    void resumePoint_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("passed");
        // The element that puts question 2 into theme 401; the rows remove it, or put question 5
        // in front of it.
        const QByteArray q2 = "<C2Q COURSE_ID=\"40\" SECT_ID=\"401\" QST_ID=\"2\"/>";
        // Progress stops at index 3, the second question of 401 titled 4.2, with steps 0 to 3
        // shown.
        QTest::newRow("unchanged")
            << QByteArray() << QByteArray() << "stQuestion/401/4.2/0" << 3 << false << 4;
        // Without question 2 the nearest earlier step is question 4.1 at index 2. moved is
        // therefore true, and three shown steps remain.
        QTest::newRow("the step removed")
            << q2 << QByteArray() << "stQuestion/401/4.1/0" << 2 << true << 3;
        // Question 5 in front of question 2 shifts it to index 4; the stored step itself is still
        // found, so it is not moved.
        QTest::newRow("a step added before it")
            << q2 << QByteArray("<C2Q COURSE_ID=\"40\" SECT_ID=\"401\" QST_ID=\"5\"/>") + q2
            << "stQuestion/401/4.2/0" << 4 << false << 4;
        // Renaming theme 401 to 499 loses all its steps, and the place falls back to the course
        // intro, whose key carries percent-encoded text in its third field.
        QTest::newRow("its theme removed") << QByteArray("<COURSETHEME SECT_ID=\"401\"")
                                           << QByteArray("<COURSETHEME SECT_ID=\"499\"")
                                           << "stIntro/-1/"
                                              "%D0%92%D0%B2%D0%BE%D0%B4%D0%BD%D0%"
                                              "BE%D0%B5%20%D1%81%D0%BB%D0%BE%D0%"
                                              "B2%D0%BE/0"
                                           << 0 << true << 1;
        // A different OID means the stored progress belongs to another course, so nothing is
        // resumed and no step is shown.
        QTest::newRow("another course of the same id")
            << QByteArray("OID=\"1.40\"") << QByteArray("OID=\"1.41\"") << QString() << -1 << false
            << 0;
    }
    void resumePoint()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, key);
        QFETCH(int, step);
        QFETCH(bool, moved);
        QFETCH(int, passed);
        studyUpTo(3);
        QByteArray index = m_index;
        if (!from.isEmpty()) {
            QVERIFY(index.contains(from));
            index.replace(from, to);
        }
        std::unique_ptr<Content> changed = load(index, QStringLiteral("changed"));
        TrainingProcess p(*changed, 40);
        const CourseResumePoint point = loadCourseProgress(p);
        QCOMPARE(point.step, step);
        QCOMPARE(point.moved, moved);
        // The key names the step by type, section and title, so it checks which step was found and
        // not just its index.
        if (step >= 0)
            QCOMPARE(courseStepKey(p, step), key);
        int shown = 0;
        for (int i = 0; i < p.stepCount(); ++i)
            shown += p.stepAt(i)->status == ssCompleted ? 1 : 0;
        QCOMPARE(shown, passed);
    }

    void nothingToResume_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no file") << QByteArray();
        // An unknown step type, bytes that are not INI text, and a section for course 41 each
        // leave the process at its start with every step ready.
        QTest::newRow("an unknown step")
            << QByteArray("[C40]\r\nOID=1.40\r\nSTEP=stSlide/1/x/0\r\n");
        QTest::newRow("not an INI text") << QByteArray("\xff\xfe\x00\xd8garbage", 11);
        QTest::newRow("another course") << QByteArray("[C41]\r\nOID=1.40\r\nSTEP=stIntro/401/"
                                                      "%D0%92%D0%B2%D0%BE%D0%B4%D0%BD%D0%BE%D0%"
                                                      "B5%20%D1%81%D0%BB%D0%BE%D0%B2%D0%BE/0\r\n");
    }
    void nothingToResume()
    {
        QFETCH(QByteArray, file);
        if (!file.isEmpty())
            writeFile(courseProgressFileName(), file);
        TrainingProcess p(*m_global, 40);
        QCOMPARE(loadCourseProgress(p).step, -1);
        for (int i = 0; i < p.stepCount(); ++i)
            QCOMPARE(p.stepAt(i)->status, ssReady);
    }

    // Two courses keep their own places; a later save of one leaves the other.
    void coursesApart()
    {
        // Course 40 is saved at step 5, a C41 entry is written by hand, then course 40 is saved at
        // step 2. The later save replaces its own place and keeps C41.
        studyUpTo(5);
        IniFile::update(courseProgressFileName(), [](IniFile& ini) {
            ini.setValue(QStringLiteral("C41"), QStringLiteral("STEP"), QStringLiteral("x"));
        });
        studyUpTo(2);
        TrainingProcess p(*m_global, 40);
        QCOMPARE(loadCourseProgress(p).step, 2);
        QCOMPARE(IniFile::load(courseProgressFileName())
                     .value(QStringLiteral("C41"), QStringLiteral("STEP")),
                 QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
