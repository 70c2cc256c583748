/*
 * Drives the take dialog through its own widgets and checks what leaves it: the contract put to
 * the user, the messages shown and the JSON orders that arrive. A typical test fills a dialog with
 * one listing, shows it, sets a quantity and clicks OK, then reads the results back from the
 * fixture. That fixture and the program's globals, such as merpMap, CompanyName and unitText, are
 * the shared state, so when a test changes a global relative to building or clicking the dialog is
 * part of what it checks.
 */
#include "KelvoTest_WaitFor.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_OrderPutup.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

// The take dialog: the quantity it allows, the "wd" order maximum, the
// contract of a take and the take order the server reads.
class tst_OrderPutup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quantityUpToTheOpenQuantity();
    // QtTest pairs a _data slot with the test of the same name and runs that test once per row,
    // with init() and cleanup() around each row.
    void unitFollowsTheQuantity_data();
    void unitFollowsTheQuantity();
    void nothingOpenNothingToTake_data();
    void nothingOpenNothingToTake();
    void orderMaximumUnderWd();
    void takeSidesAndContract_data();
    void takeSidesAndContract();
    void withoutVarietyStillTakes_data();
    void withoutVarietyStillTakes();
    void refusedContractSendsNothing();
    void closedUnderTheContractSendsNothing();
    void takeWhileLinkDownSaysItWasNotSent();

private:
    // An AG01 listing of 40 open at 100.04 by "lister", id 77, variety 5.
    void setListing(QPeltClient_OrderPutup& putup, bool listingIsBuy, int open = 40, int variety = 5);

    // Holds a fixture only between init() and cleanup(). The dialogs are locals of the test
    // functions, so they are gone before the fixture is.
    std::unique_ptr<OrderDialogFixture> m_f;
};

void tst_OrderPutup::init()
{
    m_f.reset(new OrderDialogFixture);
    // A failure here makes QtTest skip the test function, so the tests use m_f without checking it
    // again.
    QVERIFY(m_f->ok);
}

void tst_OrderPutup::cleanup()
{
    // Emptying the pointer here destroys the old fixture before init() builds the next. With
    // reset(new ...) alone, the new one would be constructed while the old one still existed.
    m_f.reset();
}

void tst_OrderPutup::setListing(QPeltClient_OrderPutup& putup, bool listingIsBuy, int open, int variety)
{
    putup.setListing(open, "AG01", 100.04, listingIsBuy, 77, variety, "银条", "lister");
}

void tst_OrderPutup::quantityUpToTheOpenQuantity()
{
    QPeltClient_OrderPutup putup;
    setListing(putup, false);
    putup.show();
    // One more than the 40 open: the spin box clamps 41 to its maximum, so the click below takes
    // 40 and the order must carry 40.
    putup.quantityBox()->setValue(41);
    QCOMPARE(putup.quantityBox()->value(), 40);
    QCOMPARE(putup.quantityBox()->minimum(), 1);
    putup.okButton()->click();
    QVERIFY(putup.sent());
    QVERIFY(!putup.isVisible());

    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    const QJsonObject order = orders.at(0);
    QCOMPARE(order.value("number").toDouble(), 40.0);
    QCOMPARE(order.value("price").toDouble(), 100.04);
    QCOMPARE(order.value("modetype").toInt(), 2);
    // The order names the listing it takes by the id given in setListing(), here 77.
    QCOMPARE(order.value("matchid").toInt(), 77);
    QCOMPARE(order.value("address").toInt(), 0);
    QCOMPARE(order.value("commodity").toInt(), 5);
    QCOMPARE(order.value("doadverse").toInt(), 0);
    QCOMPARE(m_f->f.session()->currentOrderCode, QString("AG01"));
}

void tst_OrderPutup::unitFollowsTheQuantity_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("lots (qz)") << "手";
    QTest::newRow("no unit") << "";
}

void tst_OrderPutup::unitFollowsTheQuantity()
{
    QFETCH(QString, unit);
    const QString kept = unitText;
    unitText = unit;
    QPeltClient_OrderPutup putup;
    // The global is put back before the dialog is shown, so the test passes only if the
    // constructor has already picked the unit up. It also keeps the row's unit from reaching later
    // tests.
    unitText = kept;
    putup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&putup, kKelvoTestPatienceMs));
    // A unit is shown after the quantity; without one nothing is.
    const QLabel* label = putup.findChild<QLabel*>("label_2");
    QVERIFY(label);
    QCOMPARE(label->isVisible(), !unit.isEmpty());
    QCOMPARE(label->text(), unit);
}

void tst_OrderPutup::nothingOpenNothingToTake_data()
{
    QTest::addColumn<int>("open");
    QTest::newRow("none open") << 0;
    QTest::newRow("negative") << -3;
}

void tst_OrderPutup::nothingOpenNothingToTake()
{
    QFETCH(int, open);
    QPeltClient_OrderPutup putup;
    setListing(putup, true, open);
    putup.show();
    // The negative row matters as much as zero: an open quantity of -3 must disable the button
    // too.
    QVERIFY(!putup.okButton()->isEnabled());
    // Even pressed through its slot, nothing goes out.
    putup.slot_OK();
    // click() does nothing on a disabled button, so calling the slot directly is the way to reach
    // the dialog's own guard behind it.
    QVERIFY(!putup.sent());
    QVERIFY(m_f->contracts.isEmpty());
    QVERIFY(m_f->settledOrders().isEmpty());
}

void tst_OrderPutup::orderMaximumUnderWd()
{
    // Must be set before the click that checks it. With a maximum of 10 and 40 open, the spin box
    // still accepts 11, so the refusal has to come from the OK handling.
    merpMap["AG01"].mpmaxorder = 10;
    QPeltClient_OrderPutup putup;
    setListing(putup, false);
    putup.show();
    putup.quantityBox()->setValue(11);

    // Any other company leaves the maximum to the server.
    CompanyName = "vq";
    putup.okButton()->click();
    QVERIFY(putup.sent());

    QPeltClient_OrderPutup wd;
    setListing(wd, false);
    wd.show();
    wd.quantityBox()->setValue(11);
    // Set after the dialog is filled and shown, so the company has to be read when OK is pressed.
    CompanyName = "wd";
    wd.okButton()->click();
    QCOMPARE(m_f->messages.texts().last(), QString("超过该商品最大下单手数！"));
    QVERIFY(wd.isVisible());
    QVERIFY(!wd.sent());
    // The maximum itself is allowed: 11 is refused and leaves the dialog open, then 10 goes out
    // from the same dialog.
    wd.quantityBox()->setValue(10);
    wd.okButton()->click();
    QVERIFY(wd.sent());
    QVERIFY(!wd.isVisible());
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 2);
    // Index 0 is the order for 11 from the first dialog. The refused click added nothing, so the
    // order for 10 comes second.
    QCOMPARE(orders.at(1).value("number").toDouble(), 10.0);
}

void tst_OrderPutup::takeSidesAndContract_data()
{
    QTest::addColumn<bool>("listingIsBuy");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<QString>("prefix");

    // The taker stands on the opposite side of the listing: listingIsBuy true gives isBuy 0 with
    // prefix "SD", false gives 1 with "BD".
    QTest::newRow("a buy listing is sold to") << true << 0 << "SD";
    QTest::newRow("a sell listing is bought from") << false << 1 << "BD";
}

void tst_OrderPutup::takeSidesAndContract()
{
    QFETCH(bool, listingIsBuy);
    QFETCH(int, isBuy);
    QFETCH(QString, prefix);

    QPeltClient_OrderPutup putup;
    setListing(putup, listingIsBuy);
    putup.show();
    putup.quantityBox()->setValue(3);
    putup.okButton()->click();

    QCOMPARE(m_f->contracts.size(), 1);
    const OrderDialogFixture::Contract contract = m_f->contracts.at(0);
    QCOMPARE(contract.prefix, prefix);
    QCOMPARE(contract.smId, 5);
    QCOMPARE(contract.info.isBuy, isBuy);
    QCOMPARE(contract.info.number, 3);
    QCOMPARE(contract.info.price, 100.04);
    QCOMPARE(contract.info.merpName, QString("银条"));
    QVERIFY(contract.info.withListingUser);
    QCOMPARE(contract.info.listingUser, QString("lister"));
    // Nothing but the contract was asked: no question, no message.
    QVERIFY(m_f->messages.all().isEmpty());

    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("Isbuy").toInt(), isBuy);
    QCOMPARE(orders.at(0).value("number").toDouble(), 3.0);
}

void tst_OrderPutup::withoutVarietyStillTakes_data()
{
    QTest::addColumn<int>("variety");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");

    // An empty shown or logged column means that nothing is expected there. In both rows the
    // contract is skipped but the order still goes out.
    QTest::newRow("no variety id") << 0 << "该条订单没有签订合同" << QString();
    // A variety the details do not know is only logged.
    QTest::newRow("no detail") << 404 << QString() << "查看合同出错，原因没找相关信息!";
}

void tst_OrderPutup::withoutVarietyStillTakes()
{
    QFETCH(int, variety);
    QFETCH(QString, shown);
    QFETCH(QString, logged);

    QPeltClient_OrderPutup putup;
    setListing(putup, false, 40, variety);
    putup.show();
    putup.okButton()->click();
    // Compares the whole list, so an unexpected extra message fails the row as well.
    QCOMPARE(m_f->messages.texts(), shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!logged.isEmpty())
        QVERIFY(m_f->f.tradeLog().contains(logged));
    QVERIFY(m_f->contracts.isEmpty());
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("commodity").toInt(), variety);
}

void tst_OrderPutup::refusedContractSendsNothing()
{
    m_f->contractAnswer = false;
    QPeltClient_OrderPutup putup;
    setListing(putup, true);
    putup.show();
    putup.okButton()->click();
    QCOMPARE(m_f->contracts.size(), 1);
    // Refusing the contract closes the dialog just as a take does; sent() is what tells the two
    // apart.
    QVERIFY(!putup.isVisible());
    QVERIFY(!putup.sent());
    QVERIFY(m_f->settledOrders().isEmpty());
    // The session's current order code is set by a take that goes out, as the first test shows,
    // and must stay untouched by a refused one.
    QVERIFY(m_f->f.session()->currentOrderCode != QString("AG01"));
}

void tst_OrderPutup::closedUnderTheContractSendsNothing()
{
    QPeltClient_OrderPutup putup;
    setListing(putup, false);
    putup.show();
    // Runs inside the OK click, while putup is still alive. QCOMPARE returns without a value on
    // failure, which a lambda returning bool cannot do, hence the inner void lambda.
    setContractRunner([&putup](QWidget* parent, const QString&, int, const IndentureInfo&) {
        // The contract dialog sits on the take dialog.
        [&] { QCOMPARE(parent, static_cast<QWidget*>(&putup)); }();
        // Cancels the take dialog while its OK handling is still waiting for the contract. The
        // contract is then accepted, yet the closed dialog must send nothing.
        putup.cancelButton()->click();
        return true;
    });
    putup.okButton()->click();
    QVERIFY(!putup.sent());
    QVERIFY(m_f->settledOrders().isEmpty());
}

void tst_OrderPutup::takeWhileLinkDownSaysItWasNotSent()
{
    QVERIFY(m_f->dropLink());
    // Drops whatever was recorded so far, so the exact comparison below sees only the message from
    // the take.
    m_f->messages.clear();
    // The log may already hold such lines, so the test compares against this starting count:
    // unchanged after the failed take, one higher after the retry.
    const int sends = m_f->f.tradeLog().count("-->>发送下订单信息---->>");
    QPeltClient_OrderPutup putup;
    setListing(putup, true);
    putup.show();
    putup.quantityBox()->setValue(7);
    putup.okButton()->click();
    QVERIFY(!putup.sent());
    QCOMPARE(m_f->messages.texts(), QStringList{"订单没有发出,请检查交易连接后重新下单."});
    QCOMPARE(m_f->f.tradeLog().count("-->>发送下订单信息---->>"), sends);
    // The window stays with what was typed, for another try once the link
    // stands again.
    QVERIFY(putup.isVisible());
    QCOMPARE(putup.quantityBox()->value(), 7);
    QVERIFY(putup.okButton()->isEnabled());
    QVERIFY(m_f->f.linkBack());
    // The same dialog is used again without a new setListing(), so a failed send must leave its
    // listing and quantity usable.
    putup.okButton()->click();
    QVERIFY(putup.sent());
    QVERIFY(!putup.isVisible());
    QCOMPARE(m_f->f.tradeLog().count("-->>发送下订单信息---->>"), sends + 1);
}

// Supplies main() with the application object that widgets need. The .moc include follows because
// a Q_OBJECT class defined in a .cpp file needs its generated code compiled in the same unit.
QTEST_MAIN(tst_OrderPutup)
#include "tst_OrderPutup.moc"
