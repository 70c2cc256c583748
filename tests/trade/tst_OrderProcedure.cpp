/*
 * Presses the order buttons of the dialogs and checks which messages, questions, contracts and
 * add_order requests come out of the OrderProcedure behind them. A press passes the refusal
 * checks, waits out the session's order delay if there is one, asks its question, shows a contract
 * where the dialog has one, and sends; the dialog then stays busy until a reply or the deadline.
 * The tests step into the middle of this path through orderDelay and through messages.setOnShow(),
 * whose callback runs while a message is up. Helpers in the unnamed namespaces open the dialogs in
 * the order of calls they need: position side, commodity, order kind, then position id. The
 * commodity maps, positionList and CompanyName are globals that tests change before they open a
 * dialog or place an order.
 */
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "OrderProcedure.h"
#include "PressWithShortBound.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_QuickTradeWindow.h"
#include "QPeltClient_TradeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

// The order procedure as the order dialogs run it against a trade session
// on loopback: what each check refuses, what is sent, the results, the
// reply timer and the dialogs' answers to results that are not theirs.
class tst_OrderProcedure : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void passes_data();
    void passes();
    void orderKeys_data();
    void orderKeys();
    void closeLimit_data();
    void closeLimit();
    void orderDelay();
    void closingWhileWaitingDropsTheOrder();
    void formHeldWhileTheOrderWaits_data();
    void formHeldWhileTheOrderWaits();
    void orderWithoutPriceIsNeverSent_data();
    void orderWithoutPriceIsNeverSent();
    void closeRefusedForAnotherCodeSaysWhy_data();
    void closeRefusedForAnotherCodeSaysWhy();
    void results_data();
    void results();
    void successCounting_data();
    void successCounting();
    // The order unanswered by its deadline: told once, the buttons back,
    // its connection renewed, and a late answer names nothing.
    void unansweredRenewsTheConnection();
    void resultsOfOtherOrdersAreIgnored();
    void dialogClosedUnderQuestionSendsNothing();
    void priceReadOnceAtPress();
    void commodityEntriesCarryTheirCode();
    void classicDialogWithoutQuoteSwitchesWholly();
    void answerWithoutResult();
    void orderPressedWhileLinkDownIsNeverSent();
    void recheckAfterQuestion_data();
    void recheckAfterQuestion();
    void closeHoldsItsPositionsCode_data();
    void closeHoldsItsPositionsCode();
    void closeUnderAnotherCodeIsNeverSent_data();
    void closeUnderAnotherCodeIsNeverSent();

private:
    // Dialogs are locals of the test functions and are gone before cleanup() resets this, so no
    // dialog outlives the session it uses.
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

// Names the one change that refusals() or passes() makes before the press; NoSetup leaves the
// fixture as it is. The rows store it as int, which spares declaring the enum as a metatype for
// QFETCH.
enum Setup {
    AgentAccount,
    MaxPerOrder,
    MaxPosition,
    DayLimit5,
    DayLimit4,
    OtherCompanyDayCount,
    AnswerNo,
    ContractRefused,
    NoSetup,
};

// Sets the boxes and presses. With the sync on, a price typed here still stands at the press,
// because no quote push comes between the two.
void buy(QPeltClient_TradeWindow& dialog, double price, int quantity = 1)
{
    dialog.form().m_buyPriceDoubleSpinBox->setValue(price);
    dialog.form().m_buyNumberSpinBox->setValue(quantity);
    dialog.form().m_buyPushButton->click();
}

void sell(QPeltClient_TradeWindow& dialog, double price, int quantity = 1)
{
    dialog.form().m_sellPriceDoubleSpinBox->setValue(price);
    dialog.form().m_sellNumberSpinBox->setValue(quantity);
    dialog.form().m_sellPushButton->click();
}

// Opens the order dialog for an opening order (style 1, kind 0). The name is looked up by code;
// value() on a code missing from merpMap would give a default entry and not add one.
std::unique_ptr<QPeltClient_TradeWindow> openDialog(const QString& code = QStringLiteral("AG01"))
{
    std::unique_ptr<QPeltClient_TradeWindow> dialog(new QPeltClient_TradeWindow(1, 0, nullptr, QString()));
    dialog->setMerpInfo(code, merpMap.value(code).mpname, 3, QString());
    dialog->setOrderKind(0);
    return dialog;
}

// An order dialog of each kind that runs the procedure, showing code, and
// the button that buys: 0 the order dialog, 1 the classic dialog, 2 the
// quick dialog (its best-quote button with atBestQuote), 3 the close of
// position 4321 (a sold one: the close buys).
struct EntryDialog
{
    std::unique_ptr<KelvoTrade_OrderEntryDialog> dialog;
    // A child widget of dialog, not owned here. It becomes invalid as soon as dialog is destroyed.
    QAbstractButton* press = nullptr;
};

// Any value of which other than 0, 1 or 2 gives the close dialog, and atBestQuote matters for the
// quick dialog alone. The button is picked here because the four classes have different forms,
// while the callers see only the common base.
EntryDialog openEntryDialog(int which, const QString& code, bool atBestQuote = false)
{
    EntryDialog opened;
    const QString name = merpMap.value(code).mpname;
    if (which == 0) {
        auto* order = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        order->setMerpInfo(code, name, 3, QString());
        order->setOrderKind(0);
        opened.press = order->form().m_buyPushButton;
        opened.dialog.reset(order);
    } else if (which == 1) {
        auto* classic = new KelvoTradeWindow;
        classic->setMerpInfo(code, name, 3);
        classic->setOrderKind(0);
        opened.press = classic->form().m_buyPushButton;
        opened.dialog.reset(classic);
    } else if (which == 2) {
        auto* quick = new QPeltClient_QuickTradeWindow(nullptr);
        quick->setMerpInfo(code, name, 3, QString());
        opened.press = atBestQuote ? quick->form().mBtnBuy : quick->form().m_buyPushButton;
        opened.dialog.reset(quick);
    } else {
        auto* close = new QPeltClient_PingCanWindow(nullptr);
        // The side has to be known before the commodity and the order kind are set, since they
        // fill the form for it. With positionIsBuy 0 the closing order is a buy, so the close
        // dialog fits tests that read the buy boxes.
        close->addressValue = 0;
        close->positionIsBuy = 0;
        close->setMerpInfo(code, name, 3, QString());
        close->setOrderKind(1);
        close->positionId = 4321;
        opened.press = close->form().mOK;
        opened.dialog.reset(close);
    }
    return opened;
}

} // namespace

// If the fixture does not come up, the failed QVERIFY makes Qt Test skip the test body for this
// row.
void tst_OrderProcedure::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
}

void tst_OrderProcedure::cleanup()
{
    m_f.reset();
}

// The questions column shows how far a press got: 0 means it was stopped by a check before the
// user was asked, 1 that the refusal came from an answer. texts lists the plain messages in full,
// so an additional one fails the row as well.
void tst_OrderProcedure::refusals_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("logged");

    QTest::newRow("agent account") << int(AgentAccount) << 1 << 100.03 << QStringList{"代理账户禁止操作"} << 0
                                   << QString();
    QTest::newRow("over the maximum per order")
        << int(MaxPerOrder) << 1 << 100.03 << QStringList{"超过该商品最大下单手数！"} << 0 << QString();
    QTest::newRow("opening over the held quantity")
        << int(MaxPosition) << 1 << 100.03 << QStringList{"超出该商品持有数量！"} << 0 << QString();
    QTest::newRow("vq: fifth order of the day")
        << int(DayLimit5) << 1 << 100.03 << QStringList{"你今天该品种的下单次数已满!"} << 0 << QString();
    // 100.04 lies between the buy level 1 of 100.03 and the sell level 1 of 100.05. It is
    // therefore too high for a buy and, in the next row, too low for a sell, and both get the same
    // text.
    QTest::newRow("buy above the buy level 1")
        << int(NoSetup) << 1 << 100.04 << QStringList{"您的挂单价已有满足条件的挂牌，请摘牌成交！"} << 0
        << QString();
    QTest::newRow("sell below the sell level 1")
        << int(NoSetup) << 0 << 100.04 << QStringList{"您的挂单价已有满足条件的挂牌，请摘牌成交！"} << 0
        << QString();
    QTest::newRow("answered no") << int(AnswerNo) << 1 << 100.03 << QStringList() << 1 << QString();
    QTest::newRow("contract refused") << int(ContractRefused) << 1 << 100.03 << QStringList() << 1
                                      << QStringLiteral("<<---不同意合同--->>");
}

// Applies the setup, presses for 2 and checks that the refusal left nothing behind: no request, no
// busy state, both buttons enabled.
void tst_OrderProcedure::refusals()
{
    QFETCH(int, setup);
    QFETCH(int, isBuy);
    QFETCH(double, price);
    QFETCH(QStringList, texts);
    QFETCH(int, questions);
    QFETCH(QString, logged);

    switch (setup) {
    case AgentAccount:
        m_f->f.session()->accountKind = 4;
        break;
    case MaxPerOrder:
        // The press below is for 2, so a limit of 1 is exceeded by the smallest possible step. The
        // same holds for the position limit in the next case.
        merpMap["AG01"].mpmaxorder = 1;
        break;
    case MaxPosition:
        merpMap["AG01"].mpmaxpos = 1;
        break;
    case DayLimit5:
        CompanyName = QStringLiteral("vq");
        // The count of orders already made today. At 5 the next press is refused, while passes()
        // shows that 4 still lets one through.
        m_f->f.session()->dayOrderCounts.insert("AG01", 5);
        break;
    case AnswerNo:
        m_f->messages.queueAnswers({false});
        break;
    case ContractRefused:
        m_f->contractAnswer = false;
        break;
    default:
        break;
    }
    auto dialog = openDialog();
    // Drops whatever opening the dialog may have shown, so the comparisons below see the press
    // alone.
    m_f->messages.clear();
    if (isBuy)
        buy(*dialog, price, 2);
    else
        sell(*dialog, price, 2);

    // texts() does not include questions: the row answered with no expects an empty list here and
    // one question in the next line.
    QCOMPARE(m_f->messages.texts(), texts);
    QCOMPARE(m_f->messages.questions().size(), questions);
    QVERIFY(m_f->settledOrders().isEmpty());
    QVERIFY(!dialog->busy());
    QVERIFY(dialog->form().m_buyPushButton->isEnabled());
    QVERIFY(dialog->form().m_sellPushButton->isEnabled());
    if (!logged.isEmpty())
        QVERIFY(m_f->f.tradeLog().contains(logged));
    // The contract comes after the question. An order answered with no gets no contract, and one
    // with a refused contract has recorded exactly that one.
    QCOMPARE(m_f->contracts.size(), setup == ContractRefused ? 1 : 0);
}

void tst_OrderProcedure::passes_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("commodity");
    QTest::addColumn<int>("contracts");

    // 100.03 is the float quote widened to 100.0299988: equal at two decimals.
    QTest::newRow("buy at the buy level 1") << int(NoSetup) << "AG01" << 1 << 100.03 << 5 << 1;
    QTest::newRow("sell at the sell level 1") << int(NoSetup) << "AG01" << 0 << 100.05 << 5 << 1;
    QTest::newRow("vq: fourth order of the day") << int(DayLimit4) << "AG01" << 1 << 100.0 << 5 << 1;
    // The same kind of count, even at 9, does not stop an order under another company name, so the
    // daily limit belongs to vq.
    QTest::newRow("day count 9 elsewhere") << int(OtherCompanyDayCount) << "AG01" << 1 << 100.0 << 5 << 1;
    // A commodity without a merchandise detail is still sent by the order dialog, with commodity
    // -1 and without a contract. The price is typed, since CU02 has no quote to take it from.
    QTest::newRow("no variety: commodity -1, no contract") << int(NoSetup) << "CU02" << 1 << 7.25 << -1 << 0;
}

// Leaves the order unanswered on purpose: the end of the test checks the state between send and
// reply, where the dialog is busy and neither button can start a second order.
void tst_OrderProcedure::passes()
{
    QFETCH(int, setup);
    QFETCH(QString, code);
    QFETCH(int, isBuy);
    QFETCH(double, price);
    QFETCH(int, commodity);
    QFETCH(int, contracts);

    if (setup == DayLimit4) {
        CompanyName = QStringLiteral("vq");
        m_f->f.session()->dayOrderCounts.insert("AG01", 4);
    } else if (setup == OtherCompanyDayCount) {
        CompanyName = QStringLiteral("jx");
        m_f->f.session()->dayOrderCounts.insert("AG01", 9);
    }
    auto dialog = openDialog(code);
    m_f->messages.clear();
    if (isBuy)
        buy(*dialog, price);
    else
        sell(*dialog, price);

    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("mmcode").toString(), code);
    QCOMPARE(sent.at(0).value("price").toDouble(), price);
    QCOMPARE(sent.at(0).value("commodity").toInt(), commodity);
    QCOMPARE(m_f->contracts.size(), contracts);
    // Sending notes the code in the session. successCounting() expects the day count to be raised
    // under that code when the reply comes.
    QCOMPARE(m_f->f.session()->currentOrderCode, code);
    QVERIFY(dialog->busy());
    QVERIFY(!dialog->form().m_buyPushButton->isEnabled());
    QVERIFY(!dialog->form().m_sellPushButton->isEnabled());
    if (commodity == -1)
        QVERIFY(m_f->f.tradeLog().contains("GetMerpDInfoFrom 没有找到商品编号ID"));
    else
        QCOMPARE(m_f->contracts.at(0).prefix, isBuy ? QString("BL") : QString("SL"));
}

// Builds the expected requests by copying and overriding: the sale starts from the buy and the
// close from the sale. QJsonObject copies are independent, so a later insert does not reach back
// into a row already added.
void tst_OrderProcedure::orderKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonObject common{{"user", int(TradeSessionFixture::kUid)},
                             {"mmcode", "AG01"},
                             {"number", 2},
                             {"loss", 0},
                             {"profit", 0},
                             {"modetype", 1},
                             {"makertype", 0},
                             {"udtype", 0},
                             {"errorPrice", 0},
                             {"matchid", -1},
                             {"username", "user1"}};
    QJsonObject open = common;
    open.insert("Isbuy", 1);
    open.insert("price", 100.03);
    open.insert("doadverse", 0);
    open.insert("posid", 0);
    open.insert("clidoid", "0");
    open.insert("address", -1);
    open.insert("commodity", 5);
    QTest::newRow("buy") << 0 << 1 << open;
    QJsonObject sale = open;
    sale.insert("Isbuy", 0);
    sale.insert("price", 100.05);
    QTest::newRow("sell") << 0 << 0 << sale;
    // A bought position closes by selling, priced at the buy level 1.
    QJsonObject close = sale;
    // What sets a close apart from an opening sale: doadverse is 1, the position id appears both
    // as the number posid and as the string clidoid, and address carries the dialog's addressValue
    // where an opening sends -1.
    close.insert("price", 100.03);
    close.insert("doadverse", 1);
    close.insert("posid", 1234);
    close.insert("clidoid", "1234");
    close.insert("address", 2);
    QTest::newRow("close") << 1 << 0 << close;
}

// Compares just the keys listed in the row, so further keys in the request go unnoticed, while a
// missing one yields an undefined value and fails under its own name.
void tst_OrderProcedure::orderKeys()
{
    QFETCH(int, kind);
    QFETCH(int, isBuy);
    QFETCH(QJsonObject, expected);

    std::unique_ptr<QPeltClient_TradeWindow> dialog;
    if (kind == 1) {
        dialog.reset(new QPeltClient_TradeWindow(0, 0, nullptr, QString()));
        dialog->positionIsBuy = 1;
        dialog->addressValue = 2;
        dialog->setMerpInfo("AG01", "白银", 3, QString());
        dialog->setOrderKind(1);
        // Also supplies the quantity: the boxes take the maximum as their value, which gives the 2
        // expected under "number" without typing it.
        dialog->setMaxNumber(2);
        dialog->positionId = 1234;
        QVERIFY(dialog->form().m_buyPushButton->isHidden());
        // A sell that closes is priced at 100.03, the buy level 1, and not at the 100.05 an
        // opening sell starts with. It is meant to meet the waiting bids at once.
        QCOMPARE(dialog->form().m_sellPriceDoubleSpinBox->value(), 100.03);
        dialog->form().m_sellPushButton->click();
    } else {
        dialog = openDialog();
        if (isBuy)
            buy(*dialog, 100.03, 2);
        else
            sell(*dialog, 100.05, 2);
    }
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(sent.at(0).value(it.key()) == it.value(), qPrintable(it.key()));
}

void tst_OrderProcedure::closeLimit_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("maxPosition");
    QTest::addColumn<bool>("sent");

    QTest::newRow("100000 passes") << 100000 << 0 << true;
    QTest::newRow("100001 refused") << 100001 << 0 << false;
    // Closing is never held to the position limit.
    QTest::newRow("over the held quantity") << 3 << 1 << true;
}

// Talks to OrderProcedure directly, because the order dialog's quantity box holds at most 99999
// and could not produce 100000 or 100001. A bare QDialog with two buttons is all the procedure
// gets to work with.
void tst_OrderProcedure::closeLimit()
{
    QFETCH(int, quantity);
    QFETCH(int, maxPosition);
    QFETCH(bool, sent);

    merpMap["AG01"].mpmaxpos = maxPosition;
    QDialog dialog;
    // The buttons are children of dialog and live on the stack too. Declared after it, they are
    // destroyed first and leave its child list, so the dialog does not delete them again.
    QPushButton buyButton(&dialog);
    QPushButton sellButton(&dialog);
    OrderProcedure procedure(&dialog, {&buyButton, &sellButton}, OrderProcedure::Rules());
    OrderProcedure::Order order;
    order.code = "AG01";
    order.isBuy = 0;
    order.quantity = quantity;
    order.price = 100.05;
    order.kind = 1;
    order.varietyId = 5;
    // place() returns whether the order went out. With no order delay set it has run to its end on
    // return, so the result can be compared directly.
    QCOMPARE(procedure.place(order), sent);
    QCOMPARE(m_f->settledOrders().size(), sent ? 1 : 0);
    QCOMPARE(m_f->messages.texts(), sent ? QStringList() : QStringList{"平仓数量已超过最大值(100000)"});
}

void tst_OrderProcedure::orderDelay()
{
    // The delay runs while the program goes on: the press returns at once,
    // the dialog shows it waits with its buttons disabled, and the order
    // goes on (here to its question) once the delay has passed.
    auto dialog = openDialog();
    QPushButton* buyButton = dialog->form().m_buyPushButton;
    QPushButton* sellButton = dialog->form().m_sellPushButton;
    // With no as the standing answer each press ends at its question, so the test can count
    // questions and press again without an order being sent.
    m_f->messages.setDefaultAnswer(false);
    m_f->f.session()->orderDelay = 3;
    buy(*dialog, 100.03);
    // buy() has returned although the delay is still running, so the wait does not block the
    // caller.
    QVERIFY(m_f->messages.questions().isEmpty());
    QVERIFY(dialog->procedure()->waiting());
    QVERIFY(!buyButton->isEnabled() && !sellButton->isEnabled());
    QCOMPARE(dialog->cursor().shape(), Qt::BusyCursor);
    // A press meanwhile starts nothing more.
    dialog->procedure()->place(OrderProcedure::Order());
    // Exactly one question: the place() call made during the wait was dropped and neither queued
    // nor given a delay of its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.questions().size(), 1, kKelvoTestPatienceMs);
    QVERIFY(!dialog->procedure()->waiting());
    QVERIFY(buyButton->isEnabled() && sellButton->isEnabled());
    QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(m_f->settledOrders().isEmpty());

    // Without a delay the press goes on at once.
    m_f->f.session()->orderDelay = 0;
    buy(*dialog, 100.03);
    QCOMPARE(m_f->messages.questions().size(), 2);
}

// Rejecting the dialog during the delay must cancel the order without a message; the log line is
// the trace that remains.
void tst_OrderProcedure::closingWhileWaitingDropsTheOrder()
{
    auto dialog = openDialog();
    m_f->f.session()->orderDelay = 3;
    buy(*dialog, 100.03);
    QVERIFY(dialog->procedure()->waiting());
    dialog->reject();
    QVERIFY(!dialog->procedure()->waiting());
    // The timer has to stop along with the waiting state. Left running, it would carry the order
    // on from a dialog the user has already closed.
    QVERIFY(!dialog->procedure()->delayTimer()->isActive());
    QVERIFY(TradeSessionFixture::tradeLog().contains(QStringLiteral("下单等待中关闭窗口,订单未发送")));
    QVERIFY(m_f->messages.all().isEmpty());
    QVERIFY(m_f->settledOrders().isEmpty());
}

// asks tells whether the dialog puts a question, contract whether it records a contract. The body
// uses asks to decide at which moment it samples the form.
void tst_OrderProcedure::formHeldWhileTheOrderWaits_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("contract");
    QTest::newRow("order dialog") << 0 << true << true;
    QTest::newRow("classic dialog, no contract") << 1 << true << false;
    QTest::newRow("quick dialog, no variety's contract") << 2 << true << false;
    QTest::newRow("close-position dialog, no question") << 3 << false << false;
}

void tst_OrderProcedure::formHeldWhileTheOrderWaits()
{
    // The user edits the form and a quote moves the synced boxes while a
    // buy of 2 AG01 at 100.03 waits out the order delay: the question, the
    // contract and the request carry what the dialog shows.
    QFETCH(int, which);
    QFETCH(bool, asks);
    QFETCH(bool, contract);
    if (which == 3) {
        // The close dialog sends for position 4321, and a close is refused unless that position
        // holds the same code. The list therefore needs a matching AG01 entry before the press.
        CPositionsDTO position;
        position.id = 4321;
        position.Isbuy = false;
        position.mmcode = "AG01";
        position.number = 5;
        positionList = {position};
    }
    EntryDialog opened = openEntryDialog(which, "AG01");
    KelvoTrade_OrderEntryDialog* dialog = opened.dialog.get();
    QAbstractButton* press = opened.press;
    // Looked up by object name, because the four dialogs share these widget names but are held
    // here through a base class. The QVERIFY below stops the test if a name is not found.
    auto* names = dialog->findChild<QComboBox*>("m_mpNameComoBox");
    auto* sync = dialog->findChild<QCheckBox*>("m_synCheckBox");
    auto* price = dialog->findChild<QDoubleSpinBox*>("m_buyPriceDoubleSpinBox");
    auto* number = dialog->findChild<QSpinBox*>("m_buyNumberSpinBox");
    QVERIFY(names && sync && price && number && press);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kKelvoTestPatienceMs));
    sync->setChecked(true);
    // Set after the sync is switched on and without a push in between, so the box holds 100.03
    // while remaining open to the quote that follows later.
    price->setValue(100.03);
    number->setValue(2);
    m_f->f.session()->orderDelay = 3;

    struct Shown
    {
        QString code;
        double price = 0;
        int number = 0;
    };
    const auto shown = [&] { return Shown{names->currentData().toString(), price->value(), number->value()}; };
    Shown atQuestion;
    // Runs while the message is up, so it records what the user has in view when asked. The
    // question and the form must agree at that moment, not merely before or after it.
    m_f->messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (message.question)
            atQuestion = shown();
    });
    press->click();
    QVERIFY(dialog->procedure()->waiting());
    // The user switches the commodity, types a price and a quantity; a
    // quote of the shown commodity comes in.
    QTest::keyClick(names, Qt::Key_Down);
    // Typed as key events and not through setValue(): a disabled widget ignores keys, whereas
    // setValue() would change it even while the form is held.
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(price, "100.50");
    QTest::keyClick(price, Qt::Key_Enter);
    QTest::keyClick(number, Qt::Key_Up);
    // With the sync on, this quote would move the buy box away from 100.03. The checks below
    // require that the held form ignores the push just as it ignores the keys.
    OrderDialogFixture::quote("AG01", 101.5f, 101.6f);
    m_f->f.session()->emitListSignals();
    QVERIFY(dialog->procedure()->waiting());

    QTRY_VERIFY_WITH_TIMEOUT(!dialog->procedure()->waiting(), kKelvoTestPatienceMs);
    // The callback refers to locals of this function by reference, while m_f lives on. It is
    // removed before they go out of scope.
    m_f->messages.setOnShow({});
    QCOMPARE(m_f->messages.questions().size(), asks ? 1 : 0);
    // Without a question there is no callback to sample the form, so it is read here, right after
    // the wait has ended.
    if (!asks)
        atQuestion = shown();
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("mmcode").toString(), atQuestion.code);
    QCOMPARE(sent.at(0).value("price").toDouble(), atQuestion.price);
    QCOMPARE(sent.at(0).value("number").toInt(), atQuestion.number);
    QCOMPARE(m_f->contracts.size(), contract ? 1 : 0);
    if (contract) {
        QCOMPARE(m_f->contracts.at(0).info.price, atQuestion.price);
        QCOMPARE(m_f->contracts.at(0).info.number, atQuestion.number);
    }
    // What was pressed is what was shown throughout; the form is the
    // user's again once the order went out.
    QCOMPARE(atQuestion.code, QString("AG01"));
    QCOMPARE(atQuestion.price, 100.03);
    QCOMPARE(atQuestion.number, 2);
    QCOMPARE(shown().code, atQuestion.code);
    // Still 100.03 after the send: the keys and the quote that came during the wait were dropped,
    // not replayed once the boxes were enabled again.
    QCOMPARE(shown().price, atQuestion.price);
    QVERIFY(!dialog->procedure()->holding());
    QVERIFY(price->isEnabled() && number->isEnabled() && sync->isEnabled());
}

void tst_OrderProcedure::orderWithoutPriceIsNeverSent_data()
{
    // CU02 has no quote yet; AG01 has one, and 0 is typed.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("atBestQuote");
    QTest::newRow("order dialog, no quote yet") << 0 << "CU02" << false;
    QTest::newRow("order dialog, 0 typed") << 0 << "AG01" << false;
    QTest::newRow("classic dialog, no quote yet") << 1 << "CU02" << false;
    QTest::newRow("quick dialog at the best quote, no quote yet") << 2 << "CU02" << true;
    QTest::newRow("quick dialog, 0 typed") << 2 << "AG01" << false;
    QTest::newRow("close-position dialog, 0 typed") << 3 << "AG01" << false;
}

// The missing price must stop the press before the question and the contract, leave one message
// and keep the button usable for another try.
void tst_OrderProcedure::orderWithoutPriceIsNeverSent()
{
    QFETCH(int, which);
    QFETCH(QString, code);
    QFETCH(bool, atBestQuote);
    EntryDialog opened = openEntryDialog(which, code, atBestQuote);
    KelvoTrade_OrderEntryDialog* dialog = opened.dialog.get();
    QAbstractButton* press = opened.press;
    // The best-quote button has no typed price to clear; it takes its price from the quote, which
    // CU02 lacks. For the other rows the 0 makes sure the box is empty whatever the opening put
    // into it.
    if (!atBestQuote)
        dialog->findChild<QDoubleSpinBox*>("m_buyPriceDoubleSpinBox")->setValue(0);
    press->click();
    QCOMPARE(m_f->messages.texts(), QStringList{"订单没有发出:没有价格,请等待该商品的行情或输入价格后重新下单."});
    QVERIFY(m_f->messages.questions().isEmpty());
    QVERIFY(m_f->contracts.isEmpty());
    QVERIFY(m_f->settledOrders().isEmpty());
    QVERIFY(press->isEnabled());
}

void tst_OrderProcedure::closeRefusedForAnotherCodeSaysWhy_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<QString>("text");
    QTest::newRow("the position now holds another code")
        << "AG09" << true << "平仓没有发出:该持仓单已不是此商品,请刷新持仓后重新平仓.";
    QTest::newRow("the link is down") << "AG01" << false << "订单没有发出,请检查交易连接后重新下单.";
}

// Neither row sends an order, so the text is what tells the user whether to refresh the positions
// or to check the connection.
void tst_OrderProcedure::closeRefusedForAnotherCodeSaysWhy()
{
    QFETCH(QString, held);
    QFETCH(bool, linkUp);
    QFETCH(QString, text);
    CPositionsDTO position;
    position.id = 4321;
    position.Isbuy = false;
    position.mmcode = held;
    position.number = 5;
    positionList = {position};
    QPeltClient_PingCanWindow close(nullptr);
    close.positionIsBuy = 0;
    close.setMerpInfo("AG01", "白银", 3, QString());
    close.setOrderKind(1);
    close.setMaxNumber(5);
    close.positionId = 4321;
    // The link goes down once the dialog is complete, so the press and not the opening meets the
    // missing connection. Messages shown up to then are cleared next.
    if (!linkUp)
        QVERIFY(m_f->dropLink());
    m_f->messages.clear();
    close.form().mOK->click();
    QCOMPARE(m_f->messages.texts(), QStringList{text});
    QVERIFY(close.form().mOK->isEnabled());
    if (linkUp)
        QVERIFY(m_f->settledOrders().isEmpty());
}

// One table feeds a row for each dialog type. The two word the results 40 and 41 differently, and
// 56 has a text in the order dialog but falls back to "未解析编码: 56" in the classic one.
void tst_OrderProcedure::results_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    const struct
    {
        int result;
        const char* text;
        const char* classicText;
    } rows[] = {
        {2, "未找到对应用户", "未找到对应用户"},
        {24, "未解析编码: 24", "未解析编码: 24"},
        {40, "该商品不能交易", "该商品禁止交易"},
        {41, "该商品不能交易", "该商品禁止交易"},
        {56, "对应摘牌已经成交或者撤销，请重新选择摘牌", "未解析编码: 56"},
    };
    for (const auto& row : rows) {
        QTest::addRow("order dialog, %d", row.result) << false << row.result << QString::fromUtf8(row.text);
        QTest::addRow("classic dialog, %d", row.result) << true << row.result << QString::fromUtf8(row.classicText);
    }
}

// Any result in the table is a failure: the dialog shows the text, logs it, stays open and gives
// its buttons back.
void tst_OrderProcedure::results()
{
    QFETCH(bool, classic);
    QFETCH(int, result);
    QFETCH(QString, text);

    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (classic) {
        auto* window = new KelvoTradeWindow;
        window->setMerpInfo("AG01", "白银", 3);
        window->setOrderKind(0);
        dialog.reset(window);
    } else {
        dialog = openDialog();
    }
    dialog->show();
    dialog->form().m_buyPushButton->click();
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->messages.clear();
    m_f->answer(result);
    // Waits on the text itself, because the reply arrives through the event loop. The states
    // checked below are read after the message has been shown.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{text}, kKelvoTestPatienceMs);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->busy());
    QVERIFY(dialog->form().m_buyPushButton->isEnabled());
    QVERIFY(m_f->f.tradeLog().contains("-->>---" + text + "<<---"));
}

void tst_OrderProcedure::successCounting_data()
{
    QTest::addColumn<int>("dialogKind");
    QTest::addColumn<int>("orderKind");
    QTest::addColumn<int>("counted");

    QTest::newRow("order dialog, opening") << 0 << 0 << 1;
    QTest::newRow("order dialog, closing") << 0 << 1 << 0;
    QTest::newRow("classic dialog, opening") << 1 << 0 << 0;
}

// Seeds today's count with 2 and answers with success. An opening from the order dialog makes it
// 3, while a close and the classic dialog leave it at 2.
void tst_OrderProcedure::successCounting()
{
    QFETCH(int, dialogKind);
    QFETCH(int, orderKind);
    QFETCH(int, counted);

    m_f->f.session()->dayOrderCounts.insert("AG01", 2);
    m_f->f.session()->currentOrderCode = "AG01";
    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (dialogKind == 1) {
        auto* window = new KelvoTradeWindow;
        window->setMerpInfo("AG01", "白银", 3);
        window->setOrderKind(orderKind);
        dialog.reset(window);
    } else {
        auto* window = new QPeltClient_TradeWindow(orderKind == 0 ? 1 : 0, 0, nullptr, QString());
        // A sold position is closed by buying, so one press of the buy button serves the opening
        // rows and the closing row alike.
        window->positionIsBuy = 0;
        window->setMerpInfo("AG01", "白银", 3, QString());
        window->setOrderKind(orderKind);
        dialog.reset(window);
    }
    dialog->show();
    dialog->form().m_buyPushButton->click();
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->answer(1);
    // Success, unlike the results in results(), closes the dialog by itself, and with Accepted.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kKelvoTestPatienceMs);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_f->messages.texts(), QStringList{"下单成功"});
    QVERIFY(m_f->f.tradeLog().contains("-->>---收到下单成功<<---"));
    QCOMPARE(m_f->f.session()->dayOrderCounts.value("AG01"), 2 + counted);
}

void tst_OrderProcedure::unansweredRenewsTheConnection()
{
    auto dialog = openDialog();
    dialog->show();
    m_f->messages.clear();
    // The short bound lets the deadline pass within the patience of the wait below. It is applied
    // around the press, so the order's request is made under it.
    pressWithShortBound(m_f->f.session(), 300, [&] { buy(*dialog, 100.03); });
    QVERIFY(dialog->busy());
    QVERIFY(m_f->f.session()->requestClock()->isActive());

    const QString text
        = QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    // The order did reach the server, so the text says that it may have been placed and does not
    // invite an immediate repeat. Compare the wording for a press without a link, which says that
    // nothing was sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{text}, kKelvoTestPatienceMs);
    QVERIFY(dialog->form().m_buyPushButton->isEnabled());
    QVERIFY(dialog->form().m_sellPushButton->isEnabled());
    QVERIFY(!dialog->busy());
    // The next connection's login reads the account again.
    QVERIFY(m_f->f.server.waitForCommand(1, "load_userinfo"));
    // Its answer, come late on the new connection, answers nothing.
    m_f->f.server.push(1, "add_order", QJsonObject{{"result", 20}});
    // Waiting for this log line proves that the late reply has been handled. Without it the checks
    // below could pass merely because the reply had not arrived yet.
    QVERIFY(kelvoTestWaitFor([&] { return m_f->f.tradeLog().contains("-->>---回应没有对应的请求,不显示<<---"); },
                             kKelvoTestPatienceMs));
    QCOMPARE(m_f->messages.texts(), QStringList{text});
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_f->f.tradeLog().contains("-->>---" + text + "<<---"));
}

void tst_OrderProcedure::resultsOfOtherOrdersAreIgnored()
{
    auto sender = openDialog();
    auto idle = openDialog();
    sender->show();
    idle->show();
    buy(*sender, 100.03);
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->messages.clear();
    // Two answers: the sender's, then a late one for nobody.
    m_f->answer(1);
    // The first reply belongs to the sender and closes it. The second finds no request waiting,
    // and the idle dialog must not take it for its own.
    m_f->answer(1);
    QTRY_VERIFY_WITH_TIMEOUT(!sender->isVisible(), kKelvoTestPatienceMs);
    // A fixed wait, since a dialog that rightly ignores a reply gives no sign to wait for.
    QTest::qWait(100);
    QVERIFY(idle->isVisible());
    QCOMPARE(m_f->messages.texts(), QStringList{"下单成功"});

    // A take of the listing table is awaited like a send.
    TradeRequest* take = m_f->f.session()->slot_addOrder("AG01", 1, 1, 100.06, 0, 0, 0, 0, 2, 0, 0, 0, 5, 5, "x", 0);
    // slot_addOrder() returns null when it sends nothing, so this check guards the pointer handed
    // to expectAnswer().
    QVERIFY(take);
    // Ties a request that the dialog did not send through place() to its procedure, so that the
    // reply is shown by this dialog.
    idle->procedure()->expectAnswer(take);
    m_f->answer(23);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts().size(), 2, kKelvoTestPatienceMs);
    QCOMPARE(m_f->messages.texts().last(), QString("摘牌不成功，指定挂牌已经成交"));
}

// Covers a dialog that closes while its own question is still open. The second press must end
// after the question, whatever was answered, without a contract and without a request.
void tst_OrderProcedure::dialogClosedUnderQuestionSendsNothing()
{
    auto dialog = openDialog();
    dialog->show();
    buy(*dialog, 100.03);
    QCOMPARE(m_f->settledOrders().size(), 1);
    // The first order's success closes the dialog while the second is asked.
    m_f->messages.setOnShow([this, &dialog](const KelvoTest_TradeMessages::Message& message) {
        if (message.question) {
            // The reply to the first order is given from inside the second one's question, and the
            // wait runs the event loop so that the dialog can close there. A failure of this wait
            // leaves the callback only, not the test.
            m_f->answer(1);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kKelvoTestPatienceMs);
        }
    });
    // The dialog is busy with the first order and its buttons are disabled, and click() does
    // nothing on a disabled button. Enabling it by hand is what makes a second press possible.
    dialog->form().m_buyPushButton->setEnabled(true);
    buy(*dialog, 100.03);
    m_f->messages.setOnShow({});
    QCOMPARE(m_f->settledOrders().size(), 1);
    // The one contract is the first order's, so the second press was dropped before its contract
    // and not merely before the send.
    QCOMPARE(m_f->contracts.size(), 1);
}

void tst_OrderProcedure::priceReadOnceAtPress()
{
    auto dialog = openDialog();
    // The quote moves under the question; with sync on, the boxes keep
    // the price asked about until the order went out, then follow.
    double shownAtQuestion = 0;
    m_f->messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (message.question) {
            OrderDialogFixture::quote("AG01", 101.5f, 101.6f);
            m_f->f.session()->emitListSignals();
            shownAtQuestion = dialog->form().m_buyPriceDoubleSpinBox->value();
        }
    });
    buy(*dialog, 100.03, 3);
    m_f->messages.setOnShow({});
    QCOMPARE(shownAtQuestion, 100.03);
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("price").toDouble(), 100.03);
    QCOMPARE(m_f->contracts.at(0).info.price, 100.03);
    QCOMPARE(m_f->contracts.at(0).info.number, 3);
    // The push made during the question was held back from the box. After the send a further push
    // brings it to 101.5, so the hold has ended.
    m_f->f.session()->emitListSignals();
    QCOMPARE(dialog->form().m_buyPriceDoubleSpinBox->value(), 101.5);
}

// AG01 and AG09 share the name 白银, so a commodity can only be told by the code stored as item
// data. Choosing by text would send the order for the wrong one.
void tst_OrderProcedure::commodityEntriesCarryTheirCode()
{
    auto dialog = openDialog();
    QComboBox* names = dialog->form().m_mpNameComoBox;
    QCOMPARE(names->count(), 3);
    const int second = names->findData("AG09");
    QVERIFY(second >= 0);
    QCOMPARE(names->itemText(second), QString("白银"));
    names->setCurrentIndex(second);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is raised by hand to reach the dialog's handler.
    QVERIFY(QMetaObject::invokeMethod(names, "activated", Q_ARG(int, second)));
    QCOMPARE(dialog->code(), QString("AG09"));
    QCOMPARE(dialog->form().m_buyPriceDoubleSpinBox->value(), 7.5);
    QCOMPARE(dialog->form().m_merpComboBox->currentText(), QString("银粒"));
    // A quote push keeps the second commodity's prices.
    m_f->f.session()->emitListSignals();
    QCOMPARE(dialog->form().m_buyPriceDoubleSpinBox->value(), 7.5);
    dialog->form().m_buyPushButton->click();
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("mmcode").toString(), QString("AG09"));
    QCOMPARE(sent.at(0).value("commodity").toInt(), 9);
}

void tst_OrderProcedure::classicDialogWithoutQuoteSwitchesWholly()
{
    KelvoTradeWindow dialog;
    dialog.setMerpInfo("AG01", "白银", 3);
    dialog.setOrderKind(0);
    // The classic dialog starts its buy box at the sell level 1, 100.05, where the order dialog
    // starts at 100.03.
    QCOMPARE(dialog.form().m_buyPriceDoubleSpinBox->value(), 100.05);
    QComboBox* names = dialog.form().m_mpNameComoBox;
    const int copper = names->findData("CU02");
    names->setCurrentIndex(copper);
    QVERIFY(QMetaObject::invokeMethod(names, "activated", Q_ARG(int, copper)));
    QCOMPARE(dialog.code(), QString("CU02"));
    // The prices must fall to 0 on the switch. If the former 100.05 stayed, the form would offer
    // AG01's price under CU02's code.
    QCOMPARE(dialog.form().m_buyPriceDoubleSpinBox->value(), 0.0);
    QCOMPARE(dialog.form().m_sellPriceDoubleSpinBox->value(), 0.0);
    QCOMPARE(dialog.form().m_merpComboBox->count(), 0);
    // No variety: the classic dialog sends nothing, even at a price typed.
    dialog.form().m_buyPriceDoubleSpinBox->setValue(7.25);
    dialog.form().m_buyPushButton->click();
    // Differs from the order dialog, which sends the same commodity with commodity -1. Here the
    // missing detail ends the press, with a log entry.
    QVERIFY(m_f->settledOrders().isEmpty());
    QVERIFY(m_f->f.tradeLog().contains("GetMerpDinfoIdFrom 没有找到商品编号ID"));
}

void tst_OrderProcedure::answerWithoutResult()
{
    auto dialog = openDialog();
    buy(*dialog, 100.03);
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->messages.clear();
    // The reply has no "result" key. It is read as 0, for which there is no text of its own, so
    // the user still gets a message instead of a dialog that goes on waiting.
    m_f->f.server.push(0, "add_order", QJsonObject{{"user", 77}});
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{"未解析编码: 0"}, kKelvoTestPatienceMs);
}

void tst_OrderProcedure::orderPressedWhileLinkDownIsNeverSent()
{
    auto dialog = openDialog();
    QVERIFY(m_f->dropLink());
    // Counted before the press and compared afterwards, so the check does not depend on what the
    // log already holds.
    const int sends = m_f->f.tradeLog().count("-->>发送下订单信息---->>");
    m_f->messages.clear();
    buy(*dialog, 100.03);
    // Told at once, nothing awaited: no reply timer, the buttons back.
    QCOMPARE(m_f->messages.texts(), QStringList{"订单没有发出,请检查交易连接后重新下单."});
    QVERIFY(!dialog->busy());
    QVERIFY(!m_f->f.session()->requestClock()->isActive());
    QVERIFY(dialog->form().m_buyPushButton->isEnabled());
    QVERIFY(dialog->form().m_sellPushButton->isEnabled());
    QCOMPARE(m_f->f.tradeLog().count("-->>发送下订单信息---->>"), sends);
    // The link back, the next connection logs in again and sends nothing
    // else of ours.
    QVERIFY(m_f->f.linkBack());
    // Leaves time after the link is back for an order kept in some queue to go out. Without it the
    // zero counts below could be read too early to mean anything.
    QTest::qWait(300);
    QCOMPARE(m_f->f.server.count(1, "add_order"), 0);
    QCOMPARE(m_f->f.server.count(0, "add_order"), 0);
}

// After the question the price is held against the opposite side. A buy at 100.03 goes out though
// the bid fell to 99.9, which the check before the question would refuse as above the buy level 1.
// It is stopped once the ask has come down to 100.03 or lower.
void tst_OrderProcedure::recheckAfterQuestion_data()
{
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<float>("movedBid");
    QTest::addColumn<float>("movedAsk");
    QTest::addColumn<bool>("sent");
    // Pressed at the synced prices: a buy at the bid, a sell at the ask.
    QTest::newRow("bid falls away from a buy") << 1 << 100.03 << 99.9f << 100.05f << true;
    QTest::newRow("ask rises away from a sell") << 0 << 100.05 << 100.03f << 100.2f << true;
    QTest::newRow("an offer comes down to the buy") << 1 << 100.03 << 99.9f << 100.03f << false;
    QTest::newRow("an offer comes below the buy") << 1 << 100.03 << 99.8f << 99.9f << false;
    QTest::newRow("a bid comes up to the sell") << 0 << 100.05 << 100.05f << 100.2f << false;
}

void tst_OrderProcedure::recheckAfterQuestion()
{
    QFETCH(int, isBuy);
    QFETCH(double, price);
    QFETCH(float, movedBid);
    QFETCH(float, movedAsk);
    QFETCH(bool, sent);
    auto dialog = openDialog();
    QVERIFY(dialog->form().m_synCheckBox->isChecked());
    // Confirms that the row's price is the one the sync has filled in, since the press below does
    // not type any.
    QCOMPARE((isBuy == 1 ? dialog->form().m_buyPriceDoubleSpinBox : dialog->form().m_sellPriceDoubleSpinBox)->value(),
             price);
    m_f->messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (message.question) {
            // The quote moves while the question is open, after the first check has passed, so
            // only a second check can notice it.
            OrderDialogFixture::quote("AG01", movedBid, movedAsk);
            m_f->f.session()->emitListSignals();
        }
    });
    (isBuy == 1 ? dialog->form().m_buyPushButton : dialog->form().m_sellPushButton)->click();
    m_f->messages.setOnShow({});
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(orders.at(0).value("price").toDouble(), price);
    QCOMPARE(m_f->messages.texts().contains("您的挂单价已有满足条件的挂牌，请摘牌成交！"), !sent);
}

namespace {

enum CloseDialog { ClassicDialog, OrderDialogStyle0 };

// Opens a close for the given position: the side from Isbuy, the quantity from its number through
// setMaxNumber(), and the position id last.
std::unique_ptr<KelvoTrade_OrderDialog> closingDialog(int which, const CPositionsDTO& position)
{
    const QString name = merpMap.value(position.mmcode).mpname;
    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (which == ClassicDialog) {
        auto* classic = new KelvoTradeWindow;
        // Ownership passes at once, and the raw pointer of the derived type is kept for
        // setMerpInfo(), which takes different arguments in the two classes.
        dialog.reset(classic);
        classic->positionIsBuy = position.Isbuy ? 1 : 0;
        classic->setMerpInfo(position.mmcode, name, 3);
    } else {
        auto* order = new QPeltClient_TradeWindow(0, 0, nullptr, QString());
        dialog.reset(order);
        order->positionIsBuy = position.Isbuy ? 1 : 0;
        order->setMerpInfo(position.mmcode, name, 3, QString());
    }
    dialog->setOrderKind(1);
    dialog->setMaxNumber(position.number);
    dialog->positionId = position.id;
    return dialog;
}

} // namespace

void tst_OrderProcedure::closeHoldsItsPositionsCode_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("classic dialog") << int(ClassicDialog);
    QTest::newRow("order dialog of style 0") << int(OrderDialogStyle0);
}

// Tries to turn a close of an AG01 position into one of AG09, which has the same name. The dialog
// must keep its code, and the request must carry code and position id that belong together.
void tst_OrderProcedure::closeHoldsItsPositionsCode()
{
    QFETCH(int, which);
    CPositionsDTO position;
    position.id = 1234;
    position.Isbuy = true;
    position.mmcode = "AG01";
    position.number = 2;
    positionList = {position};
    auto dialog = closingDialog(which, position);
    dialog->show();
    QComboBox* names = dialog->form().m_mpNameComoBox;
    QVERIFY(!names->isEnabled());
    // The other 白银 chosen anyway (as a still enabled box let the user).
    const int other = names->findData("AG09");
    QVERIFY(other >= 0);
    names->setCurrentIndex(other);
    // Disabling the box stops the user but not calls from code, so the choice can be forced here.
    // The handler has to put the box back to AG01, which the next two checks confirm.
    QVERIFY(QMetaObject::invokeMethod(names, "activated", Q_ARG(int, other)));
    QCOMPARE(dialog->code(), QString("AG01"));
    QCOMPARE(names->currentData().toString(), QString("AG01"));
    dialog->form().m_sellPushButton->click();
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("mmcode").toString(), QString("AG01"));
    QCOMPARE(sent.at(0).value("posid").toInt(), 1234);
    QCOMPARE(sent.at(0).value("doadverse").toInt(), 1);
}

void tst_OrderProcedure::closeUnderAnotherCodeIsNeverSent_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sent");
    QTest::newRow("the position's own code") << "AG01" << 1 << true;
    QTest::newRow("another code for the position") << "AG09" << 1 << false;
    QTest::newRow("an opening order names any code") << "AG09" << 0 << true;
}

// Calls the session directly, below the dialogs, so the rule holds even for a caller that does not
// guard its commodity box. Position 1234 holds AG01, hence a close under AG09 is refused.
void tst_OrderProcedure::closeUnderAnotherCodeIsNeverSent()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(bool, sent);
    CPositionsDTO position;
    position.id = 1234;
    position.mmcode = "AG01";
    positionList = {position};
    const int sends = m_f->f.tradeLog().count("-->>发送下订单信息---->>");
    // A null return means that nothing was sent. With kind 0 the same position id is passed but
    // not compared, so an opening under AG09 goes out.
    QCOMPARE(m_f->f.session()->slot_addOrder(code, 0, 1, 100.03, kind, 1234, 0, 0, 1, 0, 0, 0, -1, 5, "银条", -1)
                 != nullptr,
             sent);
    QCOMPARE(m_f->settledOrders().size(), sent ? 1 : 0);
    // The log must agree with the server: a refused close leaves no entry that claims an order was
    // sent.
    QCOMPARE(m_f->f.tradeLog().count("-->>发送下订单信息---->>"), sends + (sent ? 1 : 0));
}

QTEST_MAIN(tst_OrderProcedure)
#include "tst_OrderProcedure.moc"
