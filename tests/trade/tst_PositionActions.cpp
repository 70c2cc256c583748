/*
 * Presses buttons in the hold windows, or calls their slots by name, and follows each action to
 * its end: the window it opens, the command the test server receives or the page the web responder
 * is asked for. Each test builds its own PositionActionsFixture, creates a window and only then
 * fills it with a position from held(), whose id and quantities turn up again in the checks. The
 * fixture answers the questions and records the messages. The tests do not own the windows that
 * open on the way, so cleanup() closes them.
 */
#include "KelvoTest_WaitFor.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_IndentureDialog.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using Column = KelvoTrade_HoldTable::Column;

// What the holdings rows' delivery, stop-loss and contract buttons open,
// with which values, and when they open nothing.
class tst_PositionActions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void delivery_data();
    void delivery();
    void deliveryActionOfTheCurrentRow();
    void stopLoss();
    void forbiddenAccount();
    void contract_data();
    void contract();
    void contractRefusals_data();
    void contractRefusals();

private:
    static const QString kQuestion;
    // Gives the tests one position: id 7 and quantities 3 and 2, where the delivery window takes
    // the 3 from the plain table and the 2 from the value-insured one. The loss of 93.5 comes back
    // as 93.50 in stopLoss().
    static CPositionsDTO held(bool isBuy = true)
    {
        CPositionsDTO p = HoldWindowFixture::position(7, 3, 2);
        p.Isbuy = isBuy;
        p.loss = 93.5;
        return p;
    }
    // Needs a non-null window that holds a QLabel of that object name, since the found pointer is
    // used at once.
    static QString label(QWidget* window, const char* name) { return window->findChild<QLabel*>(name)->text(); }
};

// Compared whole with the message shown, so the leading carriage return and the line break count
// as much as the words.
const QString tst_PositionActions::kQuestion = QStringLiteral(
    "\r交割会先扣除货物全额资金，可能造成风险率降低到爆仓，\n请先计算是否金额足够，确定是否进行货物交割？");

// Qt Test runs this after each test function and each data row, also when a check failed and
// returned early, so a window left open cannot be found by shown() in the next row.
void tst_PositionActions::cleanup()
{
    PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>();
    PositionActionsFixture::closeAll<QPeltClient_ChangePositionPrice>();
    PositionActionsFixture::closeAll<QPeltClient_IndentureDialog>();
}

void tst_PositionActions::delivery_data()
{
    QTest::addColumn<bool>("valueInsured");
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<bool>("yes");
    QTest::newRow("no opens nothing") << false << true << false;
    QTest::newRow("a buy, kind 0") << false << true << true;
    QTest::newRow("a sell, kind 0") << false << false << true;
    QTest::newRow("value-insured, kind 2") << true << true << true;
}

void tst_PositionActions::delivery()
{
    QFETCH(bool, valueInsured);
    QFETCH(bool, isBuy);
    QFETCH(bool, yes);
    PositionActionsFixture f;
    QVERIFY(f.start());
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    KelvoTrade_HoldTable* table = valueInsured ? static_cast<KelvoTrade_HoldTable*>(insured.get()) : hold.get();
    f.show({held(isBuy)});
    // Has to be set before the click, as the question comes up while the click is handled.
    f.answer = yes;
    QTest::mouseClick(HoldWindowFixture::button(*table, 0, Column::APPLY_DELIVERY_EARLY), Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{kQuestion});
    auto* window = PositionActionsFixture::shown<QPeltClient_MerpDeliverWindow>();
    QCOMPARE(window != nullptr, yes);
    if (!yes)
        return;
    QCOMPARE(label(window, "m_merpCodeLabel"), QStringLiteral("AG01"));
    QCOMPARE(label(window, "m_isBuyLabel"), isBuy ? QStringLiteral("买") : QStringLiteral("卖"));
    // The button's "num": number, or bjnumber in the value-insured table.
    QCOMPARE(window->findChild<QSpinBox*>()->value(), valueInsured ? 2 : 3);
    QTest::mouseClick(window->findChild<QPushButton*>("m_deliverPushButton"), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "delivery"));
    const QJsonObject para = f.sent("delivery").at(0).para;
    QCOMPARE(para.value("posid").toInt(), 7);
    QCOMPARE(para.value("Isbuy").toInt(), isBuy ? 1 : 0);
    // The address is the kind in the row names. In the value-insured row the 2 here and the 2 in
    // the spin box are separate values that happen to be equal: the latter is the position's
    // quantity.
    QCOMPARE(para.value("address").toInt(), valueInsured ? 2 : 0);
}

void tst_PositionActions::deliveryActionOfTheCurrentRow()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    f.show({held()});
    // invokeMethod returns false when no slot of that name can be called, so a renamed slot fails
    // here and is not taken for a window that stayed shut. The freshly filled table has no current
    // row yet.
    QVERIFY(QMetaObject::invokeMethod(insured.get(), "slot_showDeliverWindow"));
    QVERIFY(!PositionActionsFixture::shown<QPeltClient_MerpDeliverWindow>());
    insured->table()->setCurrentCell(0, 0);
    QVERIFY(QMetaObject::invokeMethod(insured.get(), "slot_showDeliverWindow"));
    auto* window = PositionActionsFixture::shown<QPeltClient_MerpDeliverWindow>();
    QVERIFY(window);
    QCOMPARE(window->findChild<QSpinBox*>()->value(), 2);
    // No question on this path.
    QVERIFY(f.messages().isEmpty());
}

void tst_PositionActions::stopLoss()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    const auto hold = f.window<QTradeHoldWindow>();
    f.show({held(false)});
    QTest::mouseClick(HoldWindowFixture::button(*hold, 0, Column::MODIFY_PRICE_STOP_LOSS), Qt::LeftButton);
    auto* window = PositionActionsFixture::shown<QPeltClient_ChangePositionPrice>();
    QVERIFY(window);
    QCOMPARE(label(window, "m_merpCodeLabel"), QStringLiteral("AG01"));
    QCOMPARE(label(window, "m_merpNameLabel"), QStringLiteral("白银"));
    QCOMPARE(label(window, "m_isBuyLabel"), QStringLiteral("卖"));
    QLineEdit* edit = window->findChild<QLineEdit*>();
    QCOMPARE(edit->text(), QStringLiteral("93.50"));
    edit->setText("110");
    QTest::mouseClick(window->findChild<QPushButton*>("m_changePushButton"), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "update_position"));
    QCOMPARE(f.sent("update_position").at(0).para.value("posid").toInt(), 7);
}

void tst_PositionActions::forbiddenAccount()
{
    PositionActionsFixture f;
    QVERIFY(f.start());
    const auto hold = f.window<QTradeHoldWindow>();
    f.show({held()});
    // Changed after the row exists, so its buttons are there to press and the refusal has to come
    // from the press itself.
    f.session()->accountState = 2;
    QTest::mouseClick(HoldWindowFixture::button(*hold, 0, Column::APPLY_DELIVERY_EARLY), Qt::LeftButton);
    QTest::mouseClick(HoldWindowFixture::button(*hold, 0, Column::MODIFY_PRICE_STOP_LOSS), Qt::LeftButton);
    hold->table()->setCurrentCell(0, 0);
    QVERIFY(QMetaObject::invokeMethod(hold.get(), "slot_showDeliverWindow"));
    // The question is asked; after the yes nothing opens.
    QCOMPARE(f.messages(), QStringList{kQuestion});
    QVERIFY(!PositionActionsFixture::shown<QPeltClient_MerpDeliverWindow>());
    QVERIFY(!PositionActionsFixture::shown<QPeltClient_ChangePositionPrice>());
}

void tst_PositionActions::contract_data()
{
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<bool>("quotedFirst");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("price");
    QTest::newRow("a buy") << true << true << "BL" << "101.25";
    QTest::newRow("a sell") << false << true << "SL" << "101.25";
    // Without a quote at the row's making the later 120 is used, with two decimals; the other rows
    // keep the 101.25 they were made with.
    QTest::newRow("a row made before the first quote") << true << false << "BL" << "120.00";
}

void tst_PositionActions::contract()
{
    QFETCH(bool, isBuy);
    QFETCH(bool, quotedFirst);
    QFETCH(QString, prefix);
    QFETCH(QString, price);
    PositionActionsFixture f;
    QVERIFY(f.start());
    f.web.setDefaultResponse(KelvoTest_HttpResponder::ok("<html><body>contract</body></html>"));
    const auto hold = f.window<QTradeHoldWindow>();
    if (quotedFirst)
        HoldWindowFixture::quote("AG01", 101.25);
    else
        priceMap.remove("AG01");
    // The quote has to be set or removed before this, because the row takes its price when it is
    // made.
    f.show({held(isBuy)});
    // A later quote leaves the button's price of the row's making.
    HoldWindowFixture::quote("AG01", 120);
    f.session()->emitListSignals();
    QTest::mouseClick(HoldWindowFixture::button(*hold, 0, Column::VIEW_BUSSINESS_CONTRACT), Qt::LeftButton);
    QPointer<QPeltClient_IndentureDialog> dialog = PositionActionsFixture::shown<QPeltClient_IndentureDialog>();
    QVERIFY(dialog);
    // With no parent the dialog does not go down with the hold window; closing it has to end its
    // life.
    QVERIFY(!dialog->parent());
    // The name travels percent-encoded as UTF-8; the sell row, for instance, ends in
    // &t=SL&p=101.25.
    const QString target = "/merp/agreement.aspx?id=5&u=user1&n=%E5%BC%A0%E4%B8%89&t=" + prefix + "&p=" + price;
    QVERIFY2(QTest::qWaitFor([&] { return f.web.requests().contains(target); }, kKelvoTestPatienceMs),
             qPrintable(f.web.requests().join(' ')));
    // Left open, it goes when it is closed.
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    // Plain event processing outside a running loop does not handle deferred deletes, so they are
    // sent by hand; the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

void tst_PositionActions::contractRefusals_data()
{
    QTest::addColumn<int>("commodity");
    QTest::addColumn<bool>("logged");
    QTest::newRow("no commodity") << 0 << false;
    QTest::newRow("no detail") << 9 << true;
}

void tst_PositionActions::contractRefusals()
{
    QFETCH(int, commodity);
    QFETCH(bool, logged);
    PositionActionsFixture f;
    QVERIFY(f.start());
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO position = held();
    position.commodity = commodity;
    f.show({position});
    QTest::mouseClick(HoldWindowFixture::button(*hold, 0, Column::VIEW_BUSSINESS_CONTRACT), Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{"该条订单没有签订合同"});
    QVERIFY(!PositionActionsFixture::shown<QPeltClient_IndentureDialog>());
    // Compared as a bool, so the row for commodity 0 also fails if the line does turn up in the
    // log.
    QCOMPARE(TradeSessionFixture::tradeLog().contains(QStringLiteral("查看合同出错，原因没找相关信息!")), logged);
}

QTEST_MAIN(tst_PositionActions)
#include "tst_PositionActions.moc"
