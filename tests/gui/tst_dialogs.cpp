#include "GuiTestSupport.h"
#include "core/base/ZarvicError.h"
#include "core/learning/TrainingProcess.h"
#include "gui/widgets/Layout.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace GuiTestSupport;

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init() { clearRecords(); }

    void buttonsAndTitles()
    {
        std::unique_ptr<MessageForm> ask(
            createMessageForm(QStringLiteral("Удалить?"), mkConfirmation, {mbNo, mbYes}));
        QCOMPARE(ask->windowTitle(), QStringLiteral("Подтверждение"));
        QCOMPARE(ask->buttons().size(), 2);
        QCOMPARE(ask->buttons()[0]->text(),
                 QStringLiteral("Да")); // kind order, whatever the order asked
        QCOMPARE(ask->buttons()[1]->objectName(), QStringLiteral("No"));
        QVERIFY(ask->button(mbYes)->isDefault());
        QVERIFY(ask->findChild<QLabel*>(QStringLiteral("Image")));

        std::unique_ptr<MessageForm> custom(
            createMessageForm(QStringLiteral("Готово"), mkCustom, {mbOK}));
        QCOMPARE(custom->windowTitle(), applicationTitle());
        QVERIFY(!custom->findChild<QLabel*>(QStringLiteral("Image")));
        QVERIFY(custom->width() >= custom->button(mbOK)->width());

        // A long text wraps within half the screen's width and makes the window taller.
        std::unique_ptr<MessageForm> longer(
            createMessageForm(QStringLiteral("слово ").repeated(400), mkError, {mbOK}));
        const int half = QApplication::primaryScreen()->availableGeometry().width() / 2;
        QVERIFY(longer->width() <= half + 32 + 200);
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
        QCOMPARE(ask->result(), int(mrCancel));
    }

    void copyWithCtrlC()
    {
        std::unique_ptr<MessageForm> ask(createMessageForm(QStringLiteral("Сохранить результат?"),
                                                           mkConfirmation, {mbYes, mbNo}));
        ask->show();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(ask.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyClick(ask.get(), Qt::Key_C, Qt::ControlModifier);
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
        layout.calculateBounds(570, 120);
        QCOMPARE(layout.controlLines(), 0);
        QCOMPARE(layout.labelPositions(), QString());
    }

    void errorHandlerShowsErrorsAndIgnoresBreaks()
    {
        showException(EBreakSignaledException());
        QVERIFY(shownMessages().isEmpty());
        showException(ZarvicError(QStringLiteral("Файл поврежден")));
        QCOMPARE(shownMessages(), QStringList{QStringLiteral("Проблема|Файл поврежден")});
        // An exception thrown by an event handler reaches the same handler and not the event loop.
        QObject target;
        QTimer::singleShot(0, &target, [] { throw ZarvicError(QStringLiteral("из обработчика")); });
        QTRY_COMPARE(shownMessages().size(), 2);
        QCOMPARE(shownMessages().last(), QStringLiteral("Проблема|из обработчика"));
    }
};

ZARVIC_GUI_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
