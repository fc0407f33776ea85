/*
 * Checks the program's message dialogs and the Layout grid helper under the GUI harness. Most
 * tests build a MessageForm directly and inspect its buttons, title, size and key handling.
 * informAndAsk and the error-handler test go through the recording answer hook that prepareRun
 * installs, and init clears those records. dialogsOfTheirOwner removes that hook so real modal
 * dialogs open, drives them from a timer that runs inside their event loop, and reinstalls the
 * recording afterwards with recordMessages.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/base/ZarvicError.h"
#include "core/learning/TestingProcess.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "gui/testing/ReportTestCardWindow.h"
#include "gui/testing/ViewTestingResultForm.h"
#include "gui/widgets/Layout.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Empties the records and the answer queue so each test starts without leftovers.
    void init() { clearRecords(); }

    void buttonsAndTitles()
    {
        // The buttons are asked for as No then Yes but listed with Yes first, and Yes is the
        // default button, so Enter picks it.
        std::unique_ptr<MessageForm> ask(
            createMessageForm(QStringLiteral("Удалить?"), mkConfirmation, {mbNo, mbYes}));
        QCOMPARE(ask->windowTitle(), QStringLiteral("Подтверждение"));
        QCOMPARE(ask->buttons().size(), 2);
        QCOMPARE(ask->buttons()[0]->text(),
                 QStringLiteral("Да")); // kind order, whatever the order asked
        QCOMPARE(ask->buttons()[1]->objectName(), QStringLiteral("No"));
        QVERIFY(ask->button(mbYes)->isDefault());
        QVERIFY(ask->findChild<QLabel*>(QStringLiteral("Image")));

        // A custom kind takes the application's title and shows no icon.
        std::unique_ptr<MessageForm> custom(
            createMessageForm(QStringLiteral("Готово"), mkCustom, {mbOK}));
        QCOMPARE(custom->windowTitle(), applicationTitle());
        QVERIFY(!custom->findChild<QLabel*>(QStringLiteral("Image")));
        QVERIFY(custom->width() >= custom->button(mbOK)->width());

        // A long text wraps within half the screen's width and makes the window taller.
        std::unique_ptr<MessageForm> longer(
            createMessageForm(QStringLiteral("слово ").repeated(400), mkError, {mbOK}));
        // The test allows up to 232 pixels beyond half the available screen width.
        const int half = QApplication::primaryScreen()->availableGeometry().width() / 2;
        QVERIFY(longer->width() <= half + 32 + 200);
        // 400 repeated words must wrap into enough lines to make the dialog more than twice as
        // tall as the one-line custom dialog.
        QVERIFY(longer->height() > custom->height() * 2);
        QCOMPARE(longer->windowTitle(), QStringLiteral("Проблема"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter is Да") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(mrYes);
        QTest::newRow("Escape is Нет") << int(Qt::Key_Escape) << int(Qt::NoModifier) << int(mrNo);
    }
    void answers()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        std::unique_ptr<MessageForm> ask(
            createMessageForm(QStringLiteral("Продолжить?"), mkConfirmation, {mbYes, mbNo}));
        ask->show();
        QVERIFY(QTest::qWaitForWindowExposed(ask.get()));
        // Focus sits on Yes, so Escape still answering No shows the answer comes from the key, not
        // from the focused button.
        ask->button(mbYes)->setFocus();
        QTest::keyClick(ask.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ask->result(), result);
    }

    void closeBoxIsCancel()
    {
        std::unique_ptr<MessageForm> ask(
            createMessageForm(QStringLiteral("Продолжить?"), mkConfirmation, {mbYes, mbNo}));
        ask->show();
        ask->close();
        // Closing with the title-bar box gives Cancel, even though the dialog has no Cancel
        // button.
        QCOMPARE(ask->result(), int(mrCancel));
    }

    void copyWithCtrlC()
    {
        std::unique_ptr<MessageForm> ask(createMessageForm(QStringLiteral("Сохранить результат?"),
                                                           mkConfirmation, {mbYes, mbNo}));
        ask->show();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // Ctrl+Shift+C must leave the clipboard alone; only plain Ctrl+C copies.
        QTest::keyClick(ask.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyClick(ask.get(), Qt::Key_C, Qt::ControlModifier);
        // The copy has lines of 27 dashes around the title, the text and the button captions, each
        // caption followed by three spaces, all joined with CRLF.
        const QString line(27, QLatin1Char('-'));
        QCOMPARE(QApplication::clipboard()->text(),
                 line + QStringLiteral("\r\nПодтверждение\r\n") + line +
                     QStringLiteral("\r\nСохранить результат?\r\n") + line +
                     QStringLiteral("\r\nДа   Нет   \r\n") + line);
        QVERIFY(ask->isVisible()); // copying does not answer
    }

    void informAndAsk()
    {
        informUser(QStringLiteral("Текст"), QStringLiteral("Заголовок"));
        informUser(QStringLiteral("Ошибка"), mkError);
        // The one queued No answers the first question; the second finds the queue empty, and the
        // hook falls back to Yes because this dialog has no OK button.
        queueAnswer(mrNo);
        QCOMPARE(askUser(QStringLiteral("Ещё?")), int(mrNo));
        QCOMPARE(askUser(QStringLiteral("Ещё раз?")), int(mrYes));
        QCOMPARE(shownMessages(),
                 QStringList({QStringLiteral("Заголовок|Текст"), QStringLiteral("Проблема|Ошибка"),
                              QStringLiteral("Подтверждение|Ещё?"),
                              QStringLiteral("Подтверждение|Ещё раз?")}));
    }

    void layoutGrid()
    {
        // Only the first call takes effect here: 0 and 5 leave the count at 3.
        Layout layout;
        layout.setColumns(3);
        layout.setColumns(0);
        layout.setColumns(5);
        QCOMPARE(layout.columns(), 3);
        layout.topMargin = 110;
        layout.calculateBounds(570, 300);
        QCOMPARE(layout.controlWidth(), 174);
        QCOMPARE(layout.columnPositions(), QStringLiteral("16;198;380;"));
        QCOMPARE(layout.labelPositions(), QStringLiteral("110;152;194;236;"));
        QCOMPARE(layout.entryPositions(), QStringLiteral("124;166;208;250;"));
        // With height 120, the space below the 110 margin holds no line, so the position list is
        // empty.
        layout.calculateBounds(570, 120);
        QCOMPARE(layout.controlLines(), 0);
        QCOMPARE(layout.labelPositions(), QString());
    }

    // The learner's dialogs open centred on the window they belong to, not in a corner of the
    // screen, and answer the keys of a dialog. Real windows, real keys.
    void dialogsOfTheirOwner_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closedByKey");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("ownerActive");
        QTest::newRow("test card: Enter makes the card")
            << "card" << int(Qt::Key_Return) << false << 1 << true;
        QTest::newRow("test card: keypad Enter")
            << "card" << int(Qt::Key_Enter) << false << 1 << true;
        QTest::newRow("test card: Escape closes")
            << "card" << int(Qt::Key_Escape) << true << 0 << true;
        // After a dialog closes the desktop may leave no window active.
        QTest::newRow("test card, no window active")
            << "card" << int(Qt::Key_Escape) << true << 0 << false;
        QTest::newRow("result view: Escape closes")
            << "result" << int(Qt::Key_Escape) << true << 0 << true;
        QTest::newRow("message: Enter answers")
            << "message" << int(Qt::Key_Return) << true << 0 << true;
    }
    void dialogsOfTheirOwner()
    {
        QFETCH(QString, window);
        QFETCH(int, key);
        QFETCH(bool, closedByKey);
        QFETCH(int, cards);
        // The windows are kept for the whole run, and so is the content they show.
        static Content* const loaded = [] {
            auto* c = new Content;
            c->open(TestSupport::packFixture(QStringLiteral("course"), workDir()));
            return c;
        }();
        Content& content = *loaded;
        g_content = &content;
        // With no stored placement, each dialog falls back to its default position.
        QFile::remove(AbstractForm::settingsFileName()); // no stored placement
        int made = 0;
        // Counts the cards whose HTML contains the card heading instead of showing them.
        ReportTestCardWindow::setCardHook([&](const QString& html) {
            made += html.contains(QStringLiteral("Тест-анкета")) ? 1 : 0;
        });

        // Off the screen's centre (the offscreen screen is 800x600), and large enough for each
        // dialog to fit on the screen when centred on it.
        QMainWindow owner;
        // On the 800x600 screen this puts the owner's centre at about (415, 310), away from the
        // screen's centre at (400, 300), so a dialog centred on the screen would fail the check
        // below.
        owner.setGeometry(
            QApplication::primaryScreen()->availableGeometry().adjusted(40, 30, -10, -10));
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QFETCH(bool, ownerActive);
        if (!ownerActive) {
            // Drops activation, so the dialog must find its owner with no window active.
            QApplication::setActiveWindow(nullptr);
            QTRY_VERIFY(!QApplication::activeWindow());
        }

        QPoint offCentre(-1000, -1000);
        bool stillOpen = false;
        QTimer driver;
        driver.setInterval(50);
        // On each 50 ms tick, looks for a visible modal dialog other than the owner. The first one
        // found is measured, sent the row's key, and closed if the key left it open, so the modal
        // call below always returns.
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible() || dialog == &owner)
                return;
            driver.stop();
            offCentre = dialog->frameGeometry().center() - owner.frameGeometry().center();
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key(key));
            stillOpen = dialog->isVisible();
            if (stillOpen)
                dialog->close();
        });
        driver.start();
        // Removes the recording hook so message dialogs are really shown and run modally.
        MessageDialogs::setAnswerHook({});
        std::unique_ptr<TestingProcess> process;
        if (window == QLatin1String("card")) {
            showTestCard(30);
        } else if (window == QLatin1String("result")) {
            process = TestingProcess::createTest(content, 30);
            process->start();
            // Each step is answered with its own mask, and the run is completed before the result
            // view is shown.
            for (int i = 0; i < process->stepCount(); ++i)
                process->answer(*process->stepAt(i), process->stepAt(i)->mask);
            process->stop(psCompleted);
            showTestingResult(*process);
        } else {
            informUser(QStringLiteral("Результат сохранен"), mkInformation);
        }
        // Reinstalls the recording that later tests rely on.
        recordMessages();
        driver.stop();
        ReportTestCardWindow::setCardHook({});
        g_content = nullptr;

        // Within the window frame, which is not known before the first show.
        QVERIFY2(qAbs(offCentre.x()) <= 6 && qAbs(offCentre.y()) <= 6,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // closedByKey rows expect the key alone to have closed the dialog.
        QCOMPARE(!stillOpen, closedByKey);
        QCOMPARE(made, cards);
    }

    void errorHandlerShowsErrorsAndIgnoresBreaks()
    {
        // A break exception is ignored and shows no message at all.
        showException(EBreakSignaledException());
        QVERIFY(shownMessages().isEmpty());
        showException(ZarvicError(QStringLiteral("Файл поврежден")));
        QCOMPARE(shownMessages(), QStringList{QStringLiteral("Проблема|Файл поврежден")});
        // An exception thrown by an event handler reaches the same handler and not the event loop.
        QObject target;
        // Thrown from a timer callback, so the exception starts inside the event loop's dispatch.
        QTimer::singleShot(0, &target, [] { throw ZarvicError(QStringLiteral("из обработчика")); });
        QTRY_COMPARE(shownMessages().size(), 2);
        QCOMPARE(shownMessages().last(), QStringLiteral("Проблема|из обработчика"));
    }
};

ZARVIC_GUI_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
