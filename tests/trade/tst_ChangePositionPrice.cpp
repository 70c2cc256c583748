/*
 * Opens the stop-loss window against a logged-in test session and checks the path from the typed
 * price to the update_position request and its answer. The span rule is first tried alone through
 * the static spanRefusal(), then through the window, where a refusal is shown as a message and
 * keeps the request from going out. Prices are compared both as shown text and as sent numbers,
 * since rounding in either would move the user's stop-loss. The windows are created on the heap by
 * open() and closed after each case by cleanup().
 */
#include "KelvoTest_WaitFor.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_ChangePositionPrice.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The stop-loss window against a logged-in session: the span check, what it
// sends, the decimals it takes and the answers.
class tst_ChangePositionPrice : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each case and data row, failed ones included, so an
    // application-modal window cannot stay open into the next.
    void cleanup() { PositionActionsFixture::closeAll<QPeltClient_ChangePositionPrice>(); }
    void spanRefusal_data();
    void spanRefusal();
    void sends_data();
    void sends();
    void untouchedPriceIsSentAsShown_data();
    void untouchedPriceIsSentAsShown();
    void noPriceDoesNothing_data();
    void noPriceDoesNothing();
    void decimalsOfTheCommodity();
    void answers_data();
    void answers();

private:
    // The window is shown without a parent. The position id is set separately from the constructor
    // and comes back as posid in the request.
    static QPeltClient_ChangePositionPrice* open(const QString& direction, double loss = 0)
    {
        auto* window = new QPeltClient_ChangePositionPrice("AG01", QStringLiteral("白银"), direction, loss);
        window->setPositionID(7);
        window->show();
        return window;
    }
    static QLineEdit* priceEdit(QWidget* window) { return window->findChild<QLineEdit*>("m_lowePriceLineEdit"); }
    static QPushButton* changeButton(QWidget* window) { return window->findChild<QPushButton*>("m_changePushButton"); }
};

// A buy's stop-loss may be at most the price less the span, 100 - 5 = 95, and a sell's at least
// 100 + 5 = 105; the limits themselves are accepted. An empty refusal means the price may be sent.
// A price of 0 removes the stop-loss, so the span does not apply to it.
void tst_ChangePositionPrice::spanRefusal_data()
{
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("span");
    QTest::addColumn<QString>("refusal");
    const QString head = QStringLiteral("止损价格必须与现价跨度5.00\n");
    QTest::newRow("buy exactly the span below") << true << 95.0 << 100.0 << 5.0 << "";
    QTest::newRow("buy too close") << true << 96.0 << 100.0 << 5.0 << head + "当前建议价格小于95.00";
    QTest::newRow("buy above the price") << true << 101.0 << 100.0 << 5.0 << head + "当前建议价格小于95.00";
    QTest::newRow("sell exactly the span above") << false << 105.0 << 100.0 << 5.0 << "";
    QTest::newRow("sell too close") << false << 104.0 << 100.0 << 5.0 << head + "当前建议价格大于105.00";
    QTest::newRow("0 clears unchecked") << true << 0.0 << 100.0 << 5.0 << "";
    // The quote comes as a float: 3650.37f is 3650.3701171875.
    QTest::newRow("a float quote, buy the span away") << true << 3650.32 << double(3650.37f) << 0.05 << "";
    // The raw limit is 3650.3701171875 + 0.05 = 3650.4201171875, just above the typed 3650.42.
    // Compared without rounding, a price exactly the span away would be refused.
    QTest::newRow("a float quote, sell the span away") << false << 3650.42 << double(3650.37f) << 0.05 << "";
    QTest::newRow("a float quote, sell too close")
        << false << 3650.41 << double(3650.37f) << 0.05
        << QStringLiteral("止损价格必须与现价跨度0.05\n当前建议价格大于3650.42");
    // Six significant digits would suggest 18789.5, a price the span refuses.
    QTest::newRow("a suggestion written whole")
        << false << 18789.45 << double(18789.42f) << 0.05
        << QStringLiteral("止损价格必须与现价跨度0.05\n当前建议价格大于18789.47");
    // The span and the suggestion need a third decimal here although the prices have two. At two
    // decimals, 99.995 could not be written.
    QTest::newRow("a span finer than the prices")
        << true << 100.0 << 100.0 << 0.005 << QStringLiteral("止损价格必须与现价跨度0.005\n当前建议价格小于99.995");
}

void tst_ChangePositionPrice::spanRefusal()
{
    QFETCH(bool, isBuy);
    QFETCH(double, price);
    QFETCH(double, current);
    QFETCH(double, span);
    QFETCH(QString, refusal);
    QCOMPARE(QPeltClient_ChangePositionPrice::spanRefusal(isBuy, price, current, span, 2), refusal);
}

// A sent value of -1 marks a price that must be refused, with the message given in the row.
void tst_ChangePositionPrice::sends_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("sent");
    QTest::newRow("buy 95") << "买" << "95" << "" << 95.0;
    QTest::newRow("buy 96") << "买" << "96" << "止损价格必须与现价跨度5.00\n当前建议价格小于95.00" << -1.0;
    QTest::newRow("sell 105") << "卖" << "105" << "" << 105.0;
    QTest::newRow("sell 104") << "卖" << "104" << "止损价格必须与现价跨度5.00\n当前建议价格大于105.00" << -1.0;
    QTest::newRow("empty clears") << "卖" << "" << "" << 0.0;
}

// Covers one press in the window. A refusal leaves the button enabled for another try, while a
// sent request disables it so that the change cannot go out twice.
void tst_ChangePositionPrice::sends()
{
    QFETCH(QString, direction);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(double, sent);
    PositionActionsFixture f;
    QVERIFY(f.start());
    QPeltClient_ChangePositionPrice* window = open(direction, 93.5);
    QCOMPARE(window->windowTitle(), QStringLiteral("修改止损价格"));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->findChild<QLabel*>("m_merpCodeLabel")->text(), QStringLiteral("AG01"));
    QCOMPARE(window->findChild<QLabel*>("m_merpNameLabel")->text(), QStringLiteral("白银"));
    QCOMPARE(window->findChild<QLabel*>("m_isBuyLabel")->text(), direction);
    QCOMPARE(priceEdit(window)->text(), QStringLiteral("93.50"));
    priceEdit(window)->clear();
    // Typed key by key rather than set as text, so that the field's own input limits apply as they
    // do for a user.
    QTest::keyClicks(priceEdit(window), typed);
    QTest::mouseClick(changeButton(window), Qt::LeftButton);
    if (sent < 0) {
        QCOMPARE(f.messages(), QStringList{refusal});
        QVERIFY(changeButton(window)->isEnabled());
        // Allows time for a request that should not have been sent to show up at the server.
        QTest::qWait(100);
        QVERIFY(f.sent("update_position").isEmpty());
        return;
    }
    QVERIFY(f.messages().isEmpty());
    QVERIFY(!changeButton(window)->isEnabled());
    QVERIFY(f.server.waitForCommand(0, "update_position"));
    const QJsonObject para = f.sent("update_position").at(0).para;
    QCOMPARE(para.value("posid").toInt(), 7);
    QCOMPARE(para.value("loss").toDouble(), sent);
    QCOMPARE(para.value("profit").toDouble(), 0.0);
}

// The quotes lie far enough above the stop-losses for a buy to pass the span check. With six
// significant digits, 60000.55 would be shown, and then sent, as 60000.6.
void tst_ChangePositionPrice::untouchedPriceIsSentAsShown_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("loss");
    QTest::addColumn<float>("current");
    QTest::addColumn<QString>("shown");
    QTest::newRow("seven digits, two decimals") << 2 << 60000.55 << 60100.f << "60000.55";
    QTest::newRow("a whole price keeps its decimals") << 2 << 60000.0 << 60100.f << "60000.00";
    QTest::newRow("three decimals") << 3 << 1234.567 << 1300.f << "1234.567";
    QTest::newRow("no decimals") << 0 << 612345.0 << 700000.f << "612345";
}

void tst_ChangePositionPrice::untouchedPriceIsSentAsShown()
{
    QFETCH(int, precision);
    QFETCH(double, loss);
    QFETCH(float, current);
    QFETCH(QString, shown);
    PositionActionsFixture f;
    QVERIFY(f.start());
    // Precision and quote are set before the window opens, since its text is compared right after.
    merpMap["AG01"].mpprecision = precision;
    HoldWindowFixture::quote("AG01", current);
    QPeltClient_ChangePositionPrice* window = open("买", loss);
    QCOMPARE(priceEdit(window)->text(), shown);
    // 修改 without typing leaves the stop-loss where it was.
    QTest::mouseClick(changeButton(window), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "update_position"));
    QCOMPARE(f.sent("update_position").at(0).para.value("loss").toDouble(), loss);
    QVERIFY(f.messages().isEmpty());
}

void tst_ChangePositionPrice::noPriceDoesNothing_data()
{
    // Whether the code has a quote at all; with one, its mark price is 0.
    QTest::addColumn<bool>("quoted");
    QTest::newRow("no quote") << false;
    QTest::newRow("a quote without its price") << true;
}

void tst_ChangePositionPrice::noPriceDoesNothing()
{
    // No span is reckoned from a price not known: no suggestion, no request.
    QFETCH(bool, quoted);
    PositionActionsFixture f;
    QVERIFY(f.start());
    priceMap.clear();
    if (quoted) {
        // The entry exists but its mark price is 0, so looking only for the code in priceMap would
        // not be enough to detect a missing price.
        QSharedPointer<tPriceDataT> quote(new tPriceDataT);
        quote->markPrice = 0;
        priceMap.insert(QStringLiteral("AG01"), quote);
    }
    QPeltClient_ChangePositionPrice* window = open("买", 0);
    QTest::keyClicks(priceEdit(window), "99");
    QTest::mouseClick(changeButton(window), Qt::LeftButton);
    QVERIFY(changeButton(window)->isEnabled());
    QTest::qWait(100);
    QVERIFY(f.messages().isEmpty());
    QVERIFY(f.sent("update_position").isEmpty());
}

// The field is emptied first so that the keys do not mix with the text already shown. The third
// decimal must be turned away as it is typed, leaving 95.12.
void tst_ChangePositionPrice::decimalsOfTheCommodity()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    QPeltClient_ChangePositionPrice* window = open("买", 0);
    priceEdit(window)->clear();
    QTest::keyClicks(priceEdit(window), "95.123");
    QCOMPARE(priceEdit(window)->text(), QStringLiteral("95.12"));
}

void tst_ChangePositionPrice::answers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 changed") << QJsonObject{{"result", 0}} << "修改止损止盈成功!";
    QTest::newRow("2") << QJsonObject{{"result", 2}} << "未找到对应用户!";
    QTest::newRow("3") << QJsonObject{{"result", 3}} << "未找到对应持仓!";
    QTest::newRow("22") << QJsonObject{{"result", 22}} << "不在系统交易时间!";
    QTest::newRow("71") << QJsonObject{{"result", 71}} << "不再交易价格范围内!";
    QTest::newRow("another") << QJsonObject{{"result", 9}} << "未知问题，请联系代理商!";
    // An answer without a result must not pass for success: toInt() on a missing value gives 0,
    // which is the code for a change made.
    QTest::newRow("no result") << QJsonObject{} << "未知问题，请联系代理商!";
}

// The window opens with a stop-loss of 0, which the span check lets through, so the press gets as
// far as the server's answer.
void tst_ChangePositionPrice::answers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, text);
    PositionActionsFixture f;
    QVERIFY(f.start());
    f.server.setAnswer("update_position", answer);
    // The window deletes itself after the answer; the QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<QPeltClient_ChangePositionPrice> window = open("买", 0);
    // Counted before the press, because the login has already loaded the account and only the
    // loads that follow matter.
    const int loads = f.server.count(0, "load_userinfo");
    QTest::mouseClick(changeButton(window), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages(), QStringList{text}, kKelvoTestPatienceMs);
    // A deleteLater() is carried out only when its event is delivered, so it is forced here before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    // The session's reload and the window's.
    QVERIFY(f.server.waitForCommand(0, "load_userinfo", loads + 2));
}

QTEST_MAIN(tst_ChangePositionPrice)
#include "tst_ChangePositionPrice.moc"
