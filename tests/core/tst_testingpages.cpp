/*
 * Checks the pages and texts built around a testing run. A 30-question test is packed once into a
 * shared Content object, whose testing conditions and scale are set in initTestCase. Each test
 * makes a TestingProcess for test 7, starts it, answers steps and stops it. It then checks the
 * question page, the time text, the results and analysis, the certificate request, or the test
 * card built from that process. Random is seeded once before any test runs, so shuffled cards
 * follow the seeded sequence. A test that changes the shared conditions sets them back right after
 * creating its process.
 */
#include "TestSupport.h"
#include "core/base/Random.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"
#include "core/text/TextUtils.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// A test of 30 questions (ids 1..30, codes Q1..Q30) in one section, three options each.
QString thirtyQuestions(const QString& dir)
{
    // Section 70 holds all 30 questions, and section 71 holds none. Every question's ANSWER is 2,
    // so answering 2 is right and 1 is wrong.
    QString body =
        QStringLiteral("<TESTFOLDER TFOLD_ID=\"1\" NAME=\"t\"/><TEST TEST_ID=\"7\" TFOLD_ID=\"1\" "
                       "NAME=\"Тридцать\"/>"
                       "<TESTSECTION SECT_ID=\"70\" TEST_ID=\"7\" NAME=\"Раздел\"/>"
                       "<TESTSECTION SECT_ID=\"71\" TEST_ID=\"7\" NAME=\"Пустой раздел\"/>");
    for (int i = 1; i <= 30; ++i)
        body += QStringLiteral(
                    "<T2Q TEST_ID=\"7\" SECT_ID=\"70\" QST_ID=\"%1\"/>"
                    "<QUESTION QST_ID=\"%1\" OID=\"Q%1\" ANSWER=\"2\"><QUESTION><![CDATA[Вопрос "
                    "%1?\n1) да\n2) нет\n3) не знаю]]></QUESTION></QUESTION>")
                    .arg(i);
    return packIndex(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root>") +
            body + QStringLiteral("</root>"),
        dir, QStringLiteral("thirty"));
}

// Collects each "Q<digits>" that is followed by a space, in page order. This gives the question
// codes as the card lists them.
QStringList cardCodes(const QString& html)
{
    static const QRegularExpression code(QStringLiteral("(Q\\d+) "));
    QStringList codes;
    auto it = code.globalMatch(html);
    while (it.hasNext())
        codes.append(it.next().captured(1));
    return codes;
}
} // namespace

class TestTestingPages : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, and the content is closed before its folder
    // is removed.
    std::unique_ptr<Content> m_global;

private slots:
    // The private temp folder is set before the content is opened.
    void initTestCase()
    {
        usePrivateTemp(m_dir.path());
        m_global = std::make_unique<Content>();
        m_global->open(thirtyQuestions(m_dir.path()));
        m_global->testingConditions = TestingConditions{0, 0, 3, true, false};
        m_global->scale = Scale{2, 50, 0, 0};
        Random::seed(5);
    }

    // The first page shows question 1 with three CHOICE inputs and none checked. After answer 3,
    // exactly one input is checked, and it is the one with id C3.
    void questionPage()
    {
        auto p = TestingProcess::createTest(*m_global, 7);
        p->start();
        QString page = buildQuestionPage(*p);
        QVERIFY(page.contains(QStringLiteral("Вопрос 1?")));
        QCOMPARE(page.count(QLatin1String("name=\"CHOICE\"")), 3);
        QVERIFY(!page.contains(QLatin1String("CHECKED")));
        p->answer(*p->currentStep(), 3);
        page = buildQuestionPage(*p);
        QCOMPARE(page.count(QLatin1String("CHECKED")), 1);
        QVERIFY(page.contains(QRegularExpression(QStringLiteral("id=\"C3\"[^>]*CHECKED"))));
    }

    // limit is in minutes, with 0 meaning the text counts up from the start. elapsed is in
    // seconds. The rows fix how the remaining seconds are shown near the one-minute border.
    void timeTexts_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("counting up, seconds") << 0 << 45 << "Прошло 45 сек. от начала тестирования";
        QTest::newRow("counting up, minutes") << 0 << 150 << "Прошло 2 мин. от начала тестирования";
        QTest::newRow("10 minutes at the start") << 10 << 0 << "Осталось 10 мин.";
        QTest::newRow("90 seconds left") << 10 << 510 << "Осталось 2 мин.";
        QTest::newRow("150 seconds left") << 10 << 450 << "Осталось 2 мин.";
        QTest::newRow("60 seconds left") << 10 << 540 << "Осталось 60 сек.";
        QTest::newRow("time is up") << 10 << 600 << "Время истекло";
    }
    void timeTexts()
    {
        QFETCH(int, limit);
        QFETCH(int, elapsed);
        QFETCH(QString, text);
        auto p = TestingProcess::createTest(*m_global, 7);
        QCOMPARE(testingTimeText(*p, limit, nowDays()), QStringLiteral("н/д"));
        p->start();
        // started is in days, so seconds are divided by 86400. The extra 0.2 s keeps a whole
        // number of seconds from landing just below itself through rounding.
        QCOMPARE(testingTimeText(*p, limit, p->started + (elapsed + 0.2) / 86400.0), text);
    }

    // Steps 0..2 are answered 2 (right), step 3 is answered 1 (wrong), and 6 are left out. 3 of 10
    // gives 30%. Section 70 is rated 75 with count 4, which is 3 right out of 4 answered.
    void resultsOfATimeOut()
    {
        // 4 of 10 answered, 3 of them right, then the time ran out.
        m_global->testingConditions.questions = 10;
        auto p = TestingProcess::createTest(*m_global, 7);
        m_global->testingConditions.questions = 0;
        p->start();
        for (int i = 0; i < 4; ++i)
            p->answer(*p->stepAt(i), i < 3 ? 2 : 1);
        p->stop(psTimedOut);
        QStringList lines;
        for (const ResultRow& row : buildResults(*p))
            lines.append(row.group ? row.caption : row.caption + QStringLiteral(" = ") + row.value);
        QVERIFY(
            lines.contains(QStringLiteral("Причина завершения = превышение отведенного времени")));
        QVERIFY(lines.contains(QStringLiteral("Количество вопросов = 10")));
        QVERIFY(lines.contains(QStringLiteral("Количество правильных ответов = 3")));
        QVERIFY(lines.contains(QStringLiteral("Количество неправильных ответов = 1")));
        QVERIFY(lines.contains(QStringLiteral("Количество пропущенных вопросов = 6")));
        QVERIFY(lines.contains(QStringLiteral("Результат = 30% (незачет)")));
        QVERIFY(lines.contains(QStringLiteral("Использовано попыток = 1 из 3")));
        QCOMPARE(lines.last(), QStringLiteral("Тестирование не пройдено"));
        // The section without questions has no rating, and nothing was divided by zero.
        const QList<AnalysisRow> analysis = buildAnalysis(*p);
        QCOMPARE(analysis.size(), 2);
        QVERIFY(analysis[0].rated);
        QCOMPARE(analysis[0].rating, 75);
        QCOMPARE(analysis[0].count, 4);
        QVERIFY(!analysis[1].rated);
        QCOMPARE(analysis[1].caption, QStringLiteral("Пустой раздел"));
    }

    // i % 7 == 6 holds for i = 6, 13, 20, 27, so 4 answers are wrong and 26 of 30 are right. The
    // certificate shows the result as 87.
    void certificateRequest()
    {
        auto p = TestingProcess::createTest(*m_global, 7);
        p->start();
        for (int i = 0; i < p->stepCount(); ++i)
            p->answer(*p->stepAt(i), i % 7 == 6 ? 1 : 2); // 26 of 30 right: 86.67%
        p->stop(psCompleted);
        CertificateFields f{QStringLiteral("Иванова"),         QStringLiteral("Анна"),
                            QStringLiteral("Петровна"),        QStringLiteral("+7 900 000-00-00"),
                            QStringLiteral("Москва"),          QStringLiteral("101000"),
                            QStringLiteral("ул. Мясницкая, 1")};
        QVERIFY(f.complete());
        const QString key = certificateKey(f, *p);
        QVERIFY(key != certificateKey(f, *p)); // a new salt every time
        const QString body = certificateBody(f, *p, key);
        const QStringList lines = body.split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], QStringLiteral("Настоящим запрашивается сертификат"));
        QCOMPARE(lines[1], QStringLiteral("на имя Иванова Анна Петровна"));
        QCOMPARE(lines[2],
                 QStringLiteral("о завершении %1 курса \"Тридцать\" с результатом 87 (зачет).")
                     .arg(dateTimeToText(p->finished)));
        QCOMPARE(lines[3],
                 QStringLiteral("Доставка сертификата: 101000, Москва, ул. Мясницкая, 1"));
        QVERIFY(body.endsWith(QStringLiteral(
            "Это сообщение сформировано автоматически. Просьба не менять его содержание.")));
        // The key between the brackets deciphers with the certificate key to the key data.
        const qsizetype from = body.indexOf(QLatin1String("[[[[[[[[[[")) + 10;
        const QString inside = body.mid(from, body.indexOf(QLatin1String("]]]]]]]]]]")) - from);
        const QString data = decipherText(inside.toLatin1(), ContentKeys::certificate(), 11);
        QCOMPARE(data, certificateKeyData(f, *p).join(QStringLiteral("\r\n")));
        QVERIFY(data.startsWith(QStringLiteral("LNAME=Иванова\r\nFNAME=Анна")));
        QVERIFY(data.contains(QStringLiteral("\r\nGRADE=зачет")));
        // With the city cleared, the fields no longer count as complete and the key data has no
        // CITY line.
        CertificateFields partial = f;
        partial.city.clear();
        QVERIFY(!partial.complete());
        QVERIFY(!certificateKeyData(partial, *p)
                     .join(QLatin1Char('\n'))
                     .contains(QLatin1String("CITY=")));
    }

    // count is how many questions the card lists, and random asks for a shuffled choice.
    // inTestOrder rows expect the codes to rise. Each card is built four times.
    void testCard_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("inTestOrder");
        QTest::newRow("10 of 30 in test order") << 10 << false << true;
        QTest::newRow("10 of 30 shuffled") << 10 << true << false;
        QTest::newRow("all 30") << 30 << false << true;
        QTest::newRow("none") << 0 << false << true;
    }
    void testCard()
    {
        QFETCH(int, count);
        QFETCH(bool, random);
        QFETCH(bool, inTestOrder);
        auto p = TestingProcess::createTest(*m_global, 7);
        QSet<QString> orders;
        for (int round = 0; round < 4; ++round) {
            const QString html = buildTestCard(*p, count, random);
            const QStringList codes = cardCodes(html);
            QCOMPARE(codes.size(), count);
            QVERIFY(html.contains(QStringLiteral("Всего вопросов: %1").arg(count)));
            QList<int> numbers;
            for (const QString& c : codes)
                numbers.append(c.mid(1).toInt());
            if (inTestOrder)
                QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
            orders.insert(codes.join(QLatin1Char(',')));
            // Every second question row is gray, and each question lists 3 options.
            if (count >= 2) {
                QCOMPARE(html.count(QLatin1String("class=\"gray\"")), count / 2);
                QCOMPARE(html.count(QLatin1String("<li>")), 3 * count);
            }
        }
        if (count == 10)
            QVERIFY(orders.size() > 1); // a random choice each time
    }

    // The callback receives a percentage. Once it returns false, buildTestCard throws
    // EBreakSignaledException. The 16th call is the first with a percentage of 50 or more.
    void testCardStops()
    {
        auto p = TestingProcess::createTest(*m_global, 7);
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(EBreakSignaledException,
                                 buildTestCard(*p, 30, false, [&](int percent) {
                                     ++calls;
                                     return percent < 50;
                                 }));
        QCOMPARE(calls, 16);
    }
};

QTEST_GUILESS_MAIN(TestTestingPages)
#include "tst_testingpages.moc"
