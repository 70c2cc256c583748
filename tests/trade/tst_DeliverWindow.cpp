/*
 * Drives the delivery window through its child widgets against a fixture that stands in for the
 * server, then checks the command sent, the messages shown and whether the window is still there.
 * A test starts the fixture, opens a window, presses its button and waits on the server's commands
 * or on the list of messages. The two _data() functions feed rows to the test of the same name,
 * which runs once for each row. Widgets are looked up by object name, so renaming one in the
 * window makes the lookup here return null.
 */
#include "KelvoTest_WaitFor.h"
#include "PositionActionsFixture.h"
#include "PressWithShortBound.h"
#include "QPeltClient_MerpDeliverWindow.h"

#include <QLabel>
#include <QSpinBox>
#include <QtTest>

// The delivery window against a logged-in session: what it sends, how it
// bounds the quantity, the answers, the reply timer and late answers.
class tst_DeliverWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test and data row, also when a check ended it early, so a window
    // left open by one row is gone before the next starts.
    void cleanup() { PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>(); }
    void sends_data();
    void sends();
    void quantityBounds();
    void answers_data();
    void answers();
    void noAnswerToldOnce();
    void closedBeforeTheAnswer();
    void deliveryByHand();

private:
    // held is the quantity the box starts with and 7 the position's number; sends() finds the 7
    // again as posid and kind as address. The caller doesn't own the window: it deletes itself
    // once closed, so tests in which it may close keep it in a QPointer.
    static QPeltClient_MerpDeliverWindow* open(const QString& direction, int held, int kind = 0)
    {
        auto* window = new QPeltClient_MerpDeliverWindow("AG01", direction, held, 7, kind);
        window->show();
        return window;
    }
    static QPushButton* deliverButton(QWidget* window)
    {
        return window->findChild<QPushButton*>("m_deliverPushButton");
    }
    static QSpinBox* spinBox(QWidget* window) { return window->findChild<QSpinBox*>("m_numberSpinBox"); }
};

void tst_DeliverWindow::sends_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("isBuy");
    QTest::newRow("买 buys") << "买" << 0 << 3 << 1;
    QTest::newRow("Buy buys") << "Buy" << 0 << 3 << 1;
    QTest::newRow("卖 sells") << "卖" << 0 << 3 << 0;
    QTest::newRow("value-insured rows send address 2") << "买" << 2 << 3 << 1;
    QTest::newRow("0 goes out as 0") << "买" << 0 << 0 << 1;
}

void tst_DeliverWindow::sends()
{
    QFETCH(QString, direction);
    QFETCH(int, kind);
    QFETCH(int, quantity);
    QFETCH(int, isBuy);
    PositionActionsFixture f;
    QVERIFY(f.start());
    QPeltClient_MerpDeliverWindow* window = open(direction, 5, kind);
    QCOMPARE(window->windowTitle(), QStringLiteral("申请交割"));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->findChild<QLabel*>("m_merpCodeLabel")->text(), QStringLiteral("AG01"));
    QCOMPARE(window->findChild<QLabel*>("m_isBuyLabel")->text(), direction);
    // The window opens with 5 held, so the rows' 3 and 0 stay within the limit. A row above 5
    // would bring up the message quantityBounds() checks and be set back to 5.
    spinBox(window)->setValue(quantity);
    QTest::mouseClick(deliverButton(window), Qt::LeftButton);
    // Checked before any answer can be handled: the press itself must disable the button, so that
    // a second press can't send the delivery twice.
    QVERIFY(!deliverButton(window)->isEnabled());
    QVERIFY(f.server.waitForCommand(0, "delivery"));
    const QJsonObject para = f.sent("delivery").at(0).para;
    QCOMPARE(para.value("Isbuy").toInt(), isBuy);
    QCOMPARE(para.value("number").toInt(), quantity);
    QCOMPARE(para.value("posid").toInt(), 7);
    QCOMPARE(para.value("address").toInt(), kind);
    QCOMPARE(para.value("mmcode").toString(), QStringLiteral("AG01"));
    QCOMPARE(para.value("user").toInt(), int(TradeSessionFixture::kUid));
}

void tst_DeliverWindow::quantityBounds()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    // The spin box ends at 99.
    QCOMPARE(spinBox(open("买", 120))->value(), 99);
    PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>();
    QPeltClient_MerpDeliverWindow* window = open("买", 5);
    QSpinBox* box = spinBox(window);
    QCOMPARE(box->value(), 5);
    box->setValue(2);
    QVERIFY(f.messages().isEmpty());
    // 7 is above the 5 held, so the box goes back to 5, not to the 2 set before. Comparing the
    // whole list also proves that setting it back brings no second message.
    box->setValue(7);
    QCOMPARE(f.messages(), QStringList{"以达到您的最大持仓数"});
    QCOMPARE(box->value(), 5);
}

void tst_DeliverWindow::answers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::newRow("0 delivered") << QJsonObject{{"result", 0}} << "交割成功" << true;
    QTest::newRow("2") << QJsonObject{{"result", 2}} << "未找到对应用户" << false;
    QTest::newRow("3") << QJsonObject{{"result", 3}} << "商品数量不足" << false;
    QTest::newRow("4") << QJsonObject{{"result", 4}} << "用户余额不足" << false;
    QTest::newRow("5") << QJsonObject{{"result", 5}} << "数据写入失败" << false;
    QTest::newRow("8") << QJsonObject{{"result", 8}} << "不在交割时间内" << false;
    QTest::newRow("7") << QJsonObject{{"result", 7}} << "其他未知原因引起交割失败" << false;
    // A missing "result" must not pass for 0: QJsonValue::toInt() gives 0 for a missing value by
    // default, and 0 means delivered.
    QTest::newRow("no result") << QJsonObject{{"user", 1}} << "其他未知原因引起交割失败" << false;
}

void tst_DeliverWindow::answers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    PositionActionsFixture f;
    QVERIFY(f.start());
    f.server.setAnswer("delivery", answer);
    QPointer<QPeltClient_MerpDeliverWindow> window = open("买", 5);
    // Counted before the click, because the session may have loaded the account already; the
    // checks below rest on the difference.
    const int loads = f.server.count(0, "load_userinfo");
    QTest::mouseClick(deliverButton(window), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages(), QStringList{text}, kKelvoTestPatienceMs);
    // Closing only posts the deletion. Running it here settles whether the window is gone before
    // the next line asks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.isNull(), closes);
    if (!closes)
        QVERIFY(deliverButton(window)->isEnabled());
    // The session reloads after every answer, the window once more on success.
    QVERIFY(f.server.waitForCommand(0, "load_userinfo", loads + (closes ? 2 : 1)));
    // The wait above is met as soon as enough loads have arrived. This pause lets a surplus one
    // show up, so that the exact count below means something.
    QTest::qWait(100);
    QCOMPARE(f.server.count(0, "load_userinfo"), loads + (closes ? 2 : 1));
}

void tst_DeliverWindow::noAnswerToldOnce()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    QPeltClient_MerpDeliverWindow* window = open("买", 5);
    // The click runs inside the helper, so the wait it starts gets the bound of 150 and not the
    // session's usual one.
    pressWithShortBound(f.session(), 150, [&] { QTest::mouseClick(deliverButton(window), Qt::LeftButton); });
    QVERIFY(!deliverButton(window)->isEnabled());
    const QString silence = QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.");
    QTRY_COMPARE_WITH_TIMEOUT(f.messages(), QStringList{silence}, kKelvoTestPatienceMs);
    QVERIFY(deliverButton(window)->isEnabled());
    // Said once: nothing more comes after several bounds.
    QTest::qWait(600);
    QCOMPARE(f.messages(), QStringList{silence});
}

void tst_DeliverWindow::closedBeforeTheAnswer()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    QPointer<QPeltClient_MerpDeliverWindow> window = open("买", 5);
    QTest::mouseClick(deliverButton(window), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "delivery"));
    // Only after the server has the command: closing sooner could leave no delivery for the late
    // answer to belong to.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    // The answer comes after the window closed: the session shows it,
    // naming the delivery it answers.
    f.server.push(0, "delivery", QJsonObject{{"result", 3}, {"clidoid", "111111"}});
    // 7 and 5 are the position and quantity given to open(), and the end is the text
    // answers_data() lists for result 3.
    QTRY_COMPARE_WITH_TIMEOUT(f.messages(), QStringList{QStringLiteral("交割 持仓单7 白银 买入5：商品数量不足")},
                              kKelvoTestPatienceMs);
    // Once: a repeat answers nothing awaited. Its handling asks for the
    // account, as every answer does.
    const int loads = f.server.count(0, "load_userinfo");
    f.server.push(0, "delivery", QJsonObject{{"result", 0}, {"clidoid", "111111"}});
    // The reload shows that the repeat was handled. Without this wait the count below could pass
    // before the repeat arrived.
    QVERIFY(f.server.waitForCommand(0, "load_userinfo", loads + 1));
    QCOMPARE(f.messages().size(), 1);
}

void tst_DeliverWindow::deliveryByHand()
{
    KelvoTest_TradeConfig::Options options;
    options.companyName = "vq";
    PositionActionsFixture f(options);
    QVERIFY(f.start());
    QPeltClient_MerpDeliverWindow* window = open("买", 5);
    QTest::mouseClick(deliverButton(window), Qt::LeftButton);
    // Compared without waiting: the message must be there when the click returns. The company name
    // set above makes the window refer the user to customer service instead of sending.
    QCOMPARE(f.messages(), QStringList{"请联系客服手动交割!"});
    QVERIFY(deliverButton(window)->isEnabled());
    QTest::qWait(100);
    QVERIFY(f.sent("delivery").isEmpty());
}

QTEST_MAIN(tst_DeliverWindow)
#include "tst_DeliverWindow.moc"
