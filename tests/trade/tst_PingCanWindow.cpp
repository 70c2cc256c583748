/*
 * Works the close-position dialog the way the session does. openClose prepares it for a held
 * position, a press on its OK button sends an add_order to the loopback server, and the tests read
 * that request, push an answer and watch the busy state, the messages and whether the dialog
 * closes. A new fixture is built before each test and dropped after it; dialogs made inside a test
 * function are destroyed first, while the session they use still exists. The last test goes
 * through runOrderDialog instead, which blocks until the dialog closes and so needs its steps
 * queued beforehand.
 */
#include "KelvoTest_WaitFor.h"
#include "OrderDialogFixture.h"
#include "PressWithShortBound.h"
#include "QPeltClient_PingCanWindow.h"
#include "RunOrderDialog.h"
#include "TradeNotSentText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

// The close-position dialog against a trade session on loopback: the side
// it shows and the close it sends without a question or a contract, the
// results, the reply timer, the prices kept in step with the quotes and
// the commodity that cannot be changed.
class tst_PingCanWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeSendsTheClosingSide_data();
    void closeSendsTheClosingSide();
    void withoutVarietyNoLogLine();
    void results_data();
    void results();
    void replyTimerEnablesOk();
    void pricesFollowTheQuotes();
    void maxNumberHeldToTheBoxes();
    void runnerOpensItInTheClosersOrder();

private:
    // Holds the session, the server and the recorded messages and contract questions of one test,
    // so counts start afresh each time.
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

// Opened as the session opens it for a held position of 5.
std::unique_ptr<QPeltClient_PingCanWindow> openClose(int positionIsBuy, const QString& code = QStringLiteral("AG01"))
{
    std::unique_ptr<QPeltClient_PingCanWindow> dialog(new QPeltClient_PingCanWindow(nullptr));
    dialog->addressValue = 0;
    dialog->positionIsBuy = positionIsBuy;
    // value() gives a default entry for a code that is not in the map and adds nothing to it, so
    // opening on an unlisted code leaves the trade data as it was.
    dialog->setMerpInfo(code, merpMap.value(code).mpname, 3, QString());
    dialog->setOrderKind(1);
    dialog->setMaxNumber(5);
    // Goes out twice in the order, as the number posid and as the text clidoid.
    dialog->positionId = 4321;
    return dialog;
}

} // namespace

void tst_PingCanWindow::init()
{
    m_f.reset(new OrderDialogFixture);
    // When init fails, Qt Test skips the test function, so no test runs on a fixture that is only
    // half set up.
    QVERIFY(m_f->ok);
}

void tst_PingCanWindow::cleanup()
{
    m_f.reset();
}

void tst_PingCanWindow::closeSendsTheClosingSide_data()
{
    QTest::addColumn<int>("positionIsBuy");
    // The side of the order that is sent, always the opposite of the held one: position 1 is
    // closed by 0, and position 0 by 1.
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");

    // AG01 bid (买1) 100.03, ask (卖1) 100.05.
    QTest::newRow("a bought position sells at the buy level 1") << 1 << 0 << 100.03;
    QTest::newRow("a sold position buys at the sell level 1") << 0 << 1 << 100.05;
}

void tst_PingCanWindow::closeSendsTheClosingSide()
{
    QFETCH(int, positionIsBuy);
    QFETCH(int, isBuy);
    QFETCH(double, price);

    auto dialog = openClose(positionIsBuy);
    const PingCanForm& form = dialog->form();
    // The dialog is never shown in this test, so isVisible would be false for every box. isHidden
    // tells whether the box itself was hidden, which is what depends on the side.
    QCOMPARE(form.m_sellPriceDoubleSpinBox->isHidden(), isBuy == 1);
    QCOMPARE(form.m_sellNumberSpinBox->isHidden(), isBuy == 1);
    QCOMPARE(form.m_buyPriceDoubleSpinBox->isHidden(), isBuy == 0);
    QCOMPARE(form.m_buyNumberSpinBox->isHidden(), isBuy == 0);
    QVERIFY(!form.label_18->isHidden() && !form.label_21->isHidden());
    QVERIFY(form.m_merpComboBox->isHidden());
    // A position closes under its own code.
    QVERIFY(!form.m_mpNameComoBox->isEnabled());

    // Drops whatever was recorded up to here, so the check for no messages below speaks of the
    // press alone.
    m_f->messages.clear();
    form.mOK->click();
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    // The number 5 was never typed in; it comes from setMaxNumber. posid is a number and clidoid a
    // text, and the comparison is strict about that: 4321 does not equal "4321".
    const QJsonObject expected{{"mmcode", "AG01"}, {"Isbuy", isBuy}, {"number", 5},       {"price", price},
                               {"doadverse", 1},   {"posid", 4321},  {"clidoid", "4321"}, {"address", 0},
                               {"commodity", 5},   {"modetype", 1},  {"matchid", -1}};
    // Compares the listed keys only, so further fields in the request do not matter, and a failure
    // names the key that differs.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(orders.at(0).value(it.key()) == it.value(), qPrintable(it.key()));
    QVERIFY(m_f->messages.all().isEmpty());
    QVERIFY(m_f->contracts.isEmpty());
    QCOMPARE(m_f->f.session()->currentOrderCode, QString("AG01"));
    // No answer has been pushed, so the dialog must still be waiting with both buttons off, which
    // keeps a second press from sending the close again.
    QVERIFY(dialog->busy());
    QVERIFY(!form.mOK->isEnabled() && !form.mCanncel->isEnabled());
}

void tst_PingCanWindow::withoutVarietyNoLogLine()
{
    auto dialog = openClose(1, "CU02");
    // A price of its own: CU02 has no quote.
    dialog->form().m_sellPriceDoubleSpinBox->setValue(7.25);
    dialog->form().mOK->click();
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("mmcode").toString(), QString("CU02"));
    // Without a variety for the code the order still goes out, with -1 as its commodity.
    QCOMPARE(orders.at(0).value("commodity").toInt(), -1);
    QVERIFY(!m_f->f.tradeLog().contains("GetMerpDInfoFrom"));
}

void tst_PingCanWindow::results_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("texts");
    // Only result 1 closes the dialog. After any other result in this table it stays open with its
    // text shown, so that the user can press again.
    QTest::addColumn<bool>("closes");

    QTest::newRow("1 closes silently") << 1 << QStringList() << true;
    QTest::newRow("99 unknown") << 99 << QStringList{"未解析编码: 99"} << false;
    QTest::newRow("40") << 40 << QStringList{"该商品不能交易"} << false;
}

void tst_PingCanWindow::results()
{
    QFETCH(int, result);
    QFETCH(QStringList, texts);
    QFETCH(bool, closes);

    // A count of 2 is put in first and must still be 2 after the answer, also after a successful
    // close: closing does not count towards the day's orders.
    m_f->f.session()->dayOrderCounts.insert("AG01", 2);
    auto dialog = openClose(1);
    dialog->show();
    dialog->form().mOK->click();
    // Makes sure that the order has reached the server before the answer is pushed; an answer
    // ahead of it would belong to no request.
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->answer(result);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->isVisible(), !closes, kKelvoTestPatienceMs);
    QCOMPARE(m_f->messages.texts(), texts);
    QVERIFY(dialog->form().mOK->isEnabled());
    QCOMPARE(m_f->f.session()->dayOrderCounts.value("AG01"), 2);
    // A refusal is logged with the text that was shown, for result 40 as "-->>---该商品不能交易<<---".
    QVERIFY(m_f->f.tradeLog().contains(closes ? "-->>---收到下单成功<<---" : "-->>---" + texts.value(0) + "<<---"));
}

void tst_PingCanWindow::replyTimerEnablesOk()
{
    auto dialog = openClose(1);
    // Presses with a reply bound of 300 in place of the session's usual one, so the test need not
    // sit through the full wait. No answer is pushed, which lets the clock run out.
    pressWithShortBound(m_f->f.session(), 300, [&] { dialog->form().mOK->click(); });
    QVERIFY(m_f->f.session()->requestClock()->isActive());
    QCOMPARE(m_f->settledOrders().size(), 1);
    // Told once, as the close it is; the dialog may send again.
    QVERIFY(kelvoTestWaitFor([this] { return !m_f->messages.all().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(m_f->messages.texts(), QStringList{tradeNoAnswerText(TradeAction::BatchClose)});
    QVERIFY(dialog->form().mOK->isEnabled() && dialog->form().mCanncel->isEnabled());
    QVERIFY(!dialog->busy());
    // Its connection ends; the next one's login reads the account again.
    QVERIFY(m_f->f.server.server().waitForClosed(0));
    QVERIFY(m_f->f.server.waitForCommand(1, "load_userinfo"));
    // The new login brought its own merchandise and order delay.
    OrderDialogFixture::setTradeData();
    m_f->f.session()->orderDelay = 0;

    // A second press sends again, on the new connection, and waits for its
    // own answer.
    dialog->form().mOK->click();
    // Counts the orders of both connections together, while the next check counts those on
    // connection 1 alone: one order was sent on each.
    QCOMPARE(m_f->settledOrders().size(), 2);
    QCOMPARE(m_f->f.server.count(1, "add_order"), 1);
    QVERIFY(dialog->busy());
    m_f->f.server.push(1, "add_order", QJsonObject{{"result", 1}, {"clidoid", "4321"}});
    QVERIFY(kelvoTestWaitFor([&] { return !dialog->busy(); }, kKelvoTestPatienceMs));
    // Still the single message from the first press. The answered second one must not add another.
    QCOMPARE(m_f->messages.texts(), QStringList{tradeNoAnswerText(TradeAction::BatchClose)});
}

void tst_PingCanWindow::pricesFollowTheQuotes()
{
    auto dialog = openClose(1);
    const PingCanForm& form = dialog->form();
    OrderDialogFixture::quote("AG01", 101.11f, 101.15f);
    // Storing a quote changes nothing on screen; the dialog reads the prices when this signal
    // comes.
    emit m_f->f.session()->signal_UpPriceData();
    // The float 101.11f is not exactly 101.11 as a double. The comparison holds because the spin
    // box rounds to its decimals.
    QCOMPARE(form.m_sellPriceDoubleSpinBox->value(), 101.11);
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 101.15);

    form.m_synCheckBox->setChecked(false);
    OrderDialogFixture::quote("AG01", 102.0f, 102.5f);
    emit m_f->f.session()->signal_UpPriceData();
    QCOMPARE(form.m_sellPriceDoubleSpinBox->value(), 101.11);
    // Ticking the box again takes over the latest quote at once: no signal is sent between this
    // line and the check for 102.0.
    form.m_synCheckBox->setChecked(true);
    QCOMPARE(form.m_sellPriceDoubleSpinBox->value(), 102.0);
    form.mOK->click();
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("price").toDouble(), 102.0);
}

void tst_PingCanWindow::maxNumberHeldToTheBoxes()
{
    QPeltClient_PingCanWindow dialog(nullptr);
    dialog.setMaxNumber(123456);
    // A spin box cuts a value to its range, so 123456 ends up at the upper limit of 99999 in both
    // boxes.
    QCOMPARE(dialog.form().m_buyNumberSpinBox->value(), 99999);
    QCOMPARE(dialog.form().m_sellNumberSpinBox->value(), 99999);
}

void tst_PingCanWindow::runnerOpensItInTheClosersOrder()
{
    KelvoTrade_Windows::OrderDialog asked;
    asked.kind = KelvoTrade_Windows::QPeltClient_PingCanWindow;
    asked.code = "AG01";
    asked.name = "白银";
    asked.orderKind = 1;
    asked.maxNumber = 3;
    asked.positionId = 88;
    asked.buyPosition = 0;
    asked.address = 0;
    QString seen;
    // Queued before the blocking call below, so it runs inside the dialog's own event loop. Should
    // no dialog be open, seen stays empty and the comparison at the end fails.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QPeltClient_PingCanWindow*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Gives "AG01 3 1": the code, the number taken from maxNumber, and 1 for the hidden sell
        // price, as a sold position is closed by buying.
        seen = QStringLiteral("%1 %2 %3")
                   .arg(dialog->code())
                   .arg(dialog->form().m_buyNumberSpinBox->value())
                   .arg(dialog->form().m_sellPriceDoubleSpinBox->isHidden());
        dialog->form().mOK->click();
    });
    QTimer::singleShot(0, [this] {
        // Waits for the order to arrive before answering. Result 1 then closes the dialog, which
        // lets runOrderDialog return.
        kelvoTestWaitFor([this] { return !m_f->orders().isEmpty(); });
        m_f->answer(1);
    });
    runOrderDialog(asked);
    QCOMPARE(seen, QString("AG01 3 1"));
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    // buyPosition was 0, so the close has to be a buy.
    QCOMPARE(sent.at(0).value("Isbuy").toInt(), 1);
    QCOMPARE(sent.at(0).value("posid").toInt(), 88);
    QCOMPARE(sent.at(0).value("address").toInt(), 0);
    QVERIFY(m_f->messages.all().isEmpty());
}

QTEST_MAIN(tst_PingCanWindow)
#include "tst_PingCanWindow.moc"
