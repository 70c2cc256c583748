/*
 * Each test opens the dialog, sets its boxes, presses its buttons and then compares what the
 * fixture has recorded: the orders that went out, the contracts shown and the messages. A fresh
 * fixture is made for each data row and dropped afterwards. The dialog also reads globals such as
 * priceMap, merpMap, CompanyName and unitText, so tests set these before building it, or change
 * them later to show what a press or a price push reads again. A press runs through price,
 * contract and question before the order leaves, and several tests step in between two of these
 * stages.
 */
#include "KelvoTest_WaitFor.h"
#include "OrderDialogFixture.h"
#include "PressWithShortBound.h"
#include "QPeltClient_QuickTradeWindow.h"
#include "RunOrderDialog.h"
#include "TradeNotSentText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

// The quick order dialog against a trade session on loopback: the prices
// of quick and listing orders, the contract before the question, what an
// order carries, the quote tables, the buttons while an order is out, the
// results and the variety of a newly chosen commodity.
class tst_QuickTradeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderPrices_data();
    void orderPrices();
    void orderCarriesTheVarietyAndOpens();
    void quoteTablesAndUnits_data();
    void quoteTablesAndUnits();
    void syncStartsOffForJx_data();
    void syncStartsOffForJx();
    void buttonsWhileAnOrderIsOut();
    void results_data();
    void results();
    void chosenCommodity_data();
    void chosenCommodity();
    void listingRecheckedAfterTheContract();
    void closedUnderTheContractSendsNothing();
    void runnerOpensIt();

private:
    // Lives for one data row: made in init() and released in cleanup(), so a dialog local to a
    // test function is destroyed before the fixture.
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

// The dialog comes back filled in but not shown; a test that checks visibility calls show()
// itself. smId ends up in the order's "commodity" member and comname in the contract's merpName.
std::unique_ptr<QPeltClient_QuickTradeWindow> openQuick(const QString& code = QStringLiteral("AG01"), int smId = 5,
                                                        const QString& comname = QStringLiteral("银条"))
{
    std::unique_ptr<QPeltClient_QuickTradeWindow> dialog(new QPeltClient_QuickTradeWindow(nullptr));
    dialog->setMerpInfo(code, merpMap.value(code).mpname, 3, comname);
    dialog->setSmId(smId);
    return dialog;
}

// A cell without an item reads as "-", which keeps it apart from an item with empty text and
// avoids dereferencing null.
QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString("-"));
    return texts;
}

} // namespace

void tst_QuickTradeWindow::init()
{
    // QtTest calls init() before every data row and skips the row's test function if the check on
    // ok fails.
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
}

void tst_QuickTradeWindow::cleanup()
{
    m_f.reset();
    // unitText is global, so it is cleared here to keep the 手 of the "qz" row out of later
    // dialogs.
    unitText.clear();
}

void tst_QuickTradeWindow::orderPrices_data()
{
    // boxPrice goes into the listing price box of the row's side, even for quick orders, which
    // must ignore it. price and prefix are compared only when sent is true, and told only when it
    // is false.
    QTest::addColumn<bool>("quick");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("boxPrice");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("prefix");
    // What a refused press says.
    QTest::addColumn<QString>("told");

    const QString listingMet = QStringLiteral("您的挂单价已有满足条件的挂牌，请摘牌成交！");
    const QString noPrice = QStringLiteral("订单没有发出:没有价格,请等待该商品的行情或输入价格后重新下单.");
    // AG01 bid (买1) 100.03, ask (卖1) 100.05.
    QTest::newRow("quick buy at the sell level 1, whatever the box")
        << true << 1 << 90.0 << true << true << true << 100.05 << "BD" << QString();
    QTest::newRow("quick sell at the buy level 1, whatever the box")
        << true << 0 << 120.0 << true << false << true << 100.03 << "SD" << QString();
    QTest::newRow("quick buy without a quote: no price, nothing sent")
        << true << 1 << 90.0 << false << true << false << 0.0 << "" << noPrice;
    QTest::newRow("listing buy at the buy level 1")
        << false << 1 << 100.03 << true << false << true << 100.03 << "BL" << QString();
    // The buy of 100.04 is still under the ask of 100.05, yet it is refused: passing the bid of
    // 100.03 is enough.
    QTest::newRow("listing buy above the buy level 1 refused")
        << false << 1 << 100.04 << true << false << false << 0.0 << "" << listingMet;
    QTest::newRow("listing sell at the sell level 1")
        << false << 0 << 100.05 << true << false << true << 100.05 << "SL" << QString();
    // The mirror case: 100.04 is above the bid of 100.03, but being under the ask of 100.05
    // already refuses the sell.
    QTest::newRow("listing sell below the sell level 1 refused")
        << false << 0 << 100.04 << true << false << false << 0.0 << "" << listingMet;
    // With synchronisation on, the 99.5 in the box does not stand in for the missing quote. The
    // next row has it used because synchronisation is off.
    QTest::newRow("listing buy, synchronised without a quote: no price, nothing sent")
        << false << 1 << 99.5 << false << true << false << 0.0 << "" << noPrice;
    QTest::newRow("listing sell, unsynchronised without a quote: the box")
        << false << 0 << 99.5 << false << false << true << 99.5 << "SL" << QString();
}

void tst_QuickTradeWindow::orderPrices()
{
    QFETCH(bool, quick);
    QFETCH(int, isBuy);
    QFETCH(double, boxPrice);
    QFETCH(bool, quoted);
    QFETCH(bool, sync);
    QFETCH(bool, sent);
    QFETCH(double, price);
    QFETCH(QString, prefix);
    QFETCH(QString, told);

    auto dialog = openQuick();
    QuickTradeForm& form = dialog->form();
    // Set before the price box, because switching synchronisation on writes the quote into the box
    // and would overwrite boxPrice.
    form.m_synCheckBox->setChecked(sync);
    // The quote goes only after the dialog has opened with it, so these rows show that a press
    // does not fall back on the price seen at opening.
    if (!quoted)
        priceMap.remove("AG01");
    (isBuy ? form.m_buyPriceDoubleSpinBox : form.m_sellPriceDoubleSpinBox)->setValue(boxPrice);
    // The two amounts differ on purpose: an order for 2 took Sbox_num, an order for 3 took the
    // number box of the listing side.
    form.Sbox_num->setValue(2);
    (isBuy ? form.m_buyNumberSpinBox : form.m_sellNumberSpinBox)->setValue(3);
    // The question comes after the contract.
    int contractsAtQuestion = -1;
    // contractsAtQuestion stays -1 when no question appears and would be 0 if the question came
    // first; only 1 passes below.
    m_f->messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (message.question)
            contractsAtQuestion = m_f->contracts.size();
    });
    // The refused rows compare the whole list of texts, so anything shown before the press has to
    // go.
    m_f->messages.clear();
    QPushButton* button
        = quick ? (isBuy ? form.mBtnBuy : form.mBtnSell) : (isBuy ? form.m_buyPushButton : form.m_sellPushButton);
    button->click();
    // The handler refers to a local variable of this function, so it is taken off before any
    // return below.
    m_f->messages.setOnShow({});

    const QList<QJsonObject> orders = m_f->settledOrders();
    // QCOMPARE leaves the function on a mismatch, so at(0) further down is reached only when there
    // is exactly one order.
    QCOMPARE(orders.size(), sent ? 1 : 0);
    if (!sent) {
        QCOMPARE(m_f->messages.texts(), QStringList{told});
        // A refused price ends the press before the contract and the question, not merely before
        // sending.
        QVERIFY(m_f->contracts.isEmpty());
        QVERIFY(m_f->messages.questions().isEmpty());
        return;
    }
    // QCOMPARE allows doubles a relative difference of about 1e-12, so a float merely widened to
    // double would fail here: 100.05f is about 100.050003.
    QCOMPARE(orders.at(0).value("price").toDouble(), price);
    QCOMPARE(orders.at(0).value("Isbuy").toInt(), isBuy);
    QCOMPARE(orders.at(0).value("number").toInt(), quick ? 2 : 3);
    QCOMPARE(m_f->contracts.size(), 1);
    QCOMPARE(m_f->contracts.at(0).prefix, prefix);
    QCOMPARE(m_f->contracts.at(0).smId, 5);
    QCOMPARE(m_f->contracts.at(0).info.price, price);
    QCOMPARE(contractsAtQuestion, 1);
    QCOMPARE(m_f->messages.questions(), QStringList{isBuy ? "是否确定买入?" : "是否确定卖出?"});
}

void tst_QuickTradeWindow::orderCarriesTheVarietyAndOpens()
{
    // A "vq" day count over the limit does not hold the quick dialog back.
    CompanyName = QStringLiteral("vq");
    m_f->f.session()->dayOrderCounts.insert("AG01", 9);
    m_f->f.session()->currentOrderCode = "CU02";
    // Variety 6 and 银锭 differ from the defaults of openQuick(), so the values found in the order
    // and the contract must come from this call.
    auto dialog = openQuick("AG01", 6, "银锭");
    dialog->form().mBtnBuy->click();
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    const QJsonObject expected{{"mmcode", "AG01"}, {"doadverse", 0}, {"posid", 0},    {"clidoid", "0"},
                               {"commodity", 6},   {"address", -1},  {"modetype", 1}, {"matchid", -1}};
    // The comparison is between QJsonValues, so the type counts: clidoid has to be the text "0",
    // and a number 0 would not match. Members that are not listed are not checked.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(orders.at(0).value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(m_f->contracts.at(0).info.merpName, QString("银锭"));
    // The session's order code is not this dialog's.
    QCOMPARE(m_f->f.session()->currentOrderCode, QString("CU02"));
}

void tst_QuickTradeWindow::quoteTablesAndUnits_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("unit");

    QTest::newRow("qz: 手") << "qz"
                            << "手";
    QTest::newRow("others: no unit") << "wd"
                                     << "";
}

void tst_QuickTradeWindow::quoteTablesAndUnits()
{
    QFETCH(QString, company);
    QFETCH(QString, unit);

    CompanyName = company;
    // Set before the dialog is built, since the unit is already checked in the tables and labels
    // before a commodity is chosen.
    unitText = company == QLatin1String("qz") ? QStringLiteral("手") : QString();
    // Three decimals turn 100.03 into "100.030", which tells this setting apart from the "0.00"
    // shown before a commodity is set.
    merpMap["AG01"].mpprecision = 3;
    // This pointer shares the quote held in priceMap, so writing through it later changes what the
    // dialog reads on the next push.
    QSharedPointer<tPriceDataT> quote = priceMap.value("AG01");
    const float bids[3] = {100.03f, 100.02f, 100.01f};
    const float asks[3] = {100.05f, 100.06f, 100.07f};
    // Every level gets its own amount, so a swapped row shows up: index 2 of the buy side holds 12
    // at 100.01, and index 2 of the sell side holds 22 at 100.07.
    for (int level = 0; level < 3; ++level) {
        quote->levelsA[level] = {10 + level, bids[level]};
        quote->levelsB[level] = {20 + level, asks[level]};
    }
    QPeltClient_QuickTradeWindow dialog(nullptr);
    const QuickTradeForm& form = dialog.form();
    // Before a commodity: zeros.
    QCOMPARE(rowTexts(form.mBuyWidget, 0), (QStringList{"买3", "0.00", "0" + unit}));
    QCOMPARE(form.LblBuy->text(), QString("0.00"));
    for (QLabel* label : {form.label_3, form.label_18, form.label_21})
        QCOMPARE(label->text(), unit);

    dialog.setMerpInfo("AG01", "白银", 3, "银条");
    QCOMPARE(form.LblBuy->text(), QString("100.030"));
    QCOMPARE(form.LblSell->text(), QString("100.050"));
    // The buy table runs from level 3 down to level 1, so row 0 shows index 2 and row 2 shows
    // index 0. The sell table runs the other way, with level 1 in row 0.
    QCOMPARE(rowTexts(form.mBuyWidget, 0), (QStringList{"买3", "100.010", "12" + unit}));
    QCOMPARE(rowTexts(form.mBuyWidget, 2), (QStringList{"买1", "100.030", "10" + unit}));
    QCOMPARE(rowTexts(form.mSellWidget, 0), (QStringList{"卖1", "100.050", "20" + unit}));
    QCOMPARE(rowTexts(form.mSellWidget, 2), (QStringList{"卖3", "100.070", "22" + unit}));
    QCOMPARE(form.mSellWidget->item(2, 2)->toolTip(), "22" + unit);
    QVERIFY(!(form.mSellWidget->item(2, 1)->flags() & Qt::ItemIsEditable));

    // A price push refreshes the quotes even without synchronisation.
    form.m_synCheckBox->setChecked(false);
    quote->levelsA[0].price = 100.04f;
    // Nothing waits between this and the comparisons, so the dialog has to refresh within the emit
    // itself.
    emit m_f->f.session()->signal_UpPriceData();
    QCOMPARE(form.LblBuy->text(), QString("100.040"));
    QCOMPARE(rowTexts(form.mBuyWidget, 2).at(1), QString("100.040"));
    // The label has moved to 100.040 while the order price box keeps 100.03, which is what
    // switching synchronisation off is for.
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 100.03);
    // Switching it back on takes over the current quote at once, without another push.
    form.m_synCheckBox->setChecked(true);
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 100.04);
}

void tst_QuickTradeWindow::syncStartsOffForJx_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("synchronised");

    QTest::newRow("jx") << "jx" << false;
    QTest::newRow("wd") << "wd" << true;
}

void tst_QuickTradeWindow::syncStartsOffForJx()
{
    QFETCH(QString, company);
    QFETCH(bool, synchronised);

    // Has to come before the constructor, because the starting state of the check box is read
    // straight after it.
    CompanyName = company;
    QPeltClient_QuickTradeWindow dialog(nullptr);
    QCOMPARE(dialog.form().m_synCheckBox->isChecked(), synchronised);
}

void tst_QuickTradeWindow::buttonsWhileAnOrderIsOut()
{
    auto dialog = openQuick();
    const QuickTradeForm& form = dialog->form();
    const QList<QPushButton*> buttons{form.mBtnBuy, form.mBtnSell, form.m_buyPushButton, form.m_sellPushButton};
    // Reads the states anew on every call, so the same lambda serves for the check during the
    // order and the one after it.
    const auto enabled = [&buttons] {
        QList<bool> states;
        for (QPushButton* button : buttons)
            states << button->isEnabled();
        return states;
    };
    // No answer is ever given in this test, so the dialog stays busy until the request is given up
    // and the no-answer text appears.
    pressWithShortBound(m_f->f.session(), 300, [&] { form.mBtnSell->click(); });
    QCOMPARE(m_f->settledOrders().size(), 1);
    QVERIFY(dialog->busy());
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false}));
    QVERIFY(m_f->f.session()->requestClock()->isActive());
    // Cleared after the press, so that the wait below compares against the no-answer text alone.
    m_f->messages.clear();
    // The wait keeps the event loop turning, which the running request clock needs in order to
    // fire.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{tradeNoAnswerText(TradeAction::Order)},
                              kKelvoTestPatienceMs);
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true}));
    QVERIFY(!dialog->busy());
}

void tst_QuickTradeWindow::results_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    QTest::newRow("1 closes") << 1 << "下单成功" << true;
    QTest::newRow("24 unknown") << 24 << "未解析编码: 24" << false;
    QTest::newRow("41") << 41 << "该商品不能交易" << false;
}

void tst_QuickTradeWindow::results()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(bool, closes);

    m_f->f.session()->dayOrderCounts.insert("AG01", 2);
    auto dialog = openQuick();
    // A dialog that was never shown is not visible either, and the row that closes would then pass
    // without the dialog doing anything.
    dialog->show();
    dialog->form().mBtnBuy->click();
    QCOMPARE(m_f->settledOrders().size(), 1);
    // The answer is given only after the order has arrived and the messages of the press are gone,
    // so the list must hold just the text of the result.
    m_f->messages.clear();
    m_f->answer(result);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{text}, kKelvoTestPatienceMs);
    QCOMPARE(dialog->isVisible(), !closes);
    // The busy state ends for a refusal and a success alike, even though success also closes the
    // dialog.
    QVERIFY(!dialog->busy());
    QVERIFY(dialog->form().mBtnBuy->isEnabled() && dialog->form().m_sellPushButton->isEnabled());
    // No day count: the quick dialog leaves it to the server.
    QCOMPARE(m_f->f.session()->dayOrderCounts.value("AG01"), 2);
    QVERIFY(m_f->f.tradeLog().contains(closes ? "-->>---收到下单成功<<---" : "-->>---" + text + "<<---"));
}

void tst_QuickTradeWindow::chosenCommodity_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("commodity");
    QTest::addColumn<int>("contracts");
    QTest::addColumn<QString>("price");

    // Entries in code order: AG01 白银, AG09 白银, CU02 铜.
    QTest::newRow("the second 白银 trades as itself") << 1 << "AG09" << 9 << 1 << "7.60";
    // The order still goes out, with "commodity" -1; a message says that no contract was signed.
    QTest::newRow("no merchandise detail: no variety, no contract") << 2 << "CU02" << -1 << 0 << "50.50";
}

void tst_QuickTradeWindow::chosenCommodity()
{
    QFETCH(int, entry);
    QFETCH(QString, code);
    QFETCH(int, commodity);
    QFETCH(int, contracts);
    QFETCH(QString, price);

    // The ask of 50.5 given here is what LblSell has to show as "50.50" once CU02 is chosen.
    OrderDialogFixture::quote("CU02", 50.f, 50.5f);
    auto dialog = openQuick();
    QComboBox* box = dialog->form().m_mpNameComoBox;
    QCOMPARE(box->count(), 3);
    box->setCurrentIndex(entry);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test emits it by hand.
    emit box->activated(entry);
    QCOMPARE(dialog->code(), code);
    QCOMPARE(dialog->form().LblSell->text(), price);
    m_f->messages.clear();
    dialog->form().mBtnBuy->click();
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("mmcode").toString(), code);
    // openQuick() had set variety 5, so 9 or -1 here shows that the choice replaced it.
    QCOMPARE(orders.at(0).value("commodity").toInt(), commodity);
    QCOMPARE(m_f->contracts.size(), contracts);
    if (contracts == 0)
        QCOMPARE(m_f->messages.texts(), QStringList{"该条订单没有签订合同"});
}

void tst_QuickTradeWindow::listingRecheckedAfterTheContract()
{
    auto dialog = openQuick();
    // Synchronisation is off so that the price box stays at 100.03 when the quote changes.
    dialog->form().m_synCheckBox->setChecked(false);
    dialog->form().m_buyPriceDoubleSpinBox->setValue(100.03);
    // An offer comes down to the buy while the contract is read: the buy now
    // meets a listing (a bid falling away meets none).
    setContractRunner([this](QWidget*, const QString& prefix, int smId, const IndentureInfo& info) {
        m_f->contracts.append({prefix, smId, info});
        OrderDialogFixture::quote("AG01", 100.01f, 100.03f);
        return true;
    });
    dialog->form().m_buyPushButton->click();
    QCOMPARE(m_f->contracts.size(), 1);
    QVERIFY(m_f->settledOrders().isEmpty());
    QCOMPARE(m_f->messages.texts(), QStringList{"您的挂单价已有满足条件的挂牌，请摘牌成交！"});
}

void tst_QuickTradeWindow::closedUnderTheContractSendsNothing()
{
    auto dialog = openQuick();
    dialog->show();
    // The runner closes the dialog and still returns true, so the order must be stopped by the
    // closing and not by a declined contract. The object itself stays alive, as the unique_ptr
    // owns it.
    setContractRunner([&dialog](QWidget*, const QString&, int, const IndentureInfo&) {
        dialog->reject();
        return true;
    });
    dialog->form().mBtnBuy->click();
    QVERIFY(m_f->messages.questions().isEmpty());
    QVERIFY(m_f->settledOrders().isEmpty());
}

void tst_QuickTradeWindow::runnerOpensIt()
{
    KelvoTrade_Windows::OrderDialog asked;
    // Within KelvoTrade_Windows this name is a value for the kind of window, not the dialog class
    // that the cast below uses.
    asked.kind = KelvoTrade_Windows::QPeltClient_QuickTradeWindow;
    asked.code = "AG09";
    asked.name = "白银";
    asked.detail = "银粒";
    asked.smId = 9;
    QString seen;
    // Both timers are set before runOrderDialog(), which does not return until the dialog is done,
    // and fire in its event loop. The first reads the dialog and presses; the second waits for the
    // order and answers 1, the result that closes the dialog.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QPeltClient_QuickTradeWindow*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = QStringLiteral("%1 %2 %3")
                   .arg(dialog->code(), dialog->form().m_mpNameComoBox->currentData().toString(),
                        dialog->form().LblSell->text());
        dialog->form().mBtnBuy->click();
    });
    QTimer::singleShot(0, [this] {
        kelvoTestWaitFor([this] { return !m_f->orders().isEmpty(); });
        m_f->answer(1);
    });
    runOrderDialog(asked);
    QCOMPARE(seen, QString("AG09 AG09 7.60"));
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("commodity").toInt(), 9);
    QCOMPARE(m_f->contracts.at(0).info.merpName, QString("银粒"));
    // Only the last text is compared, because nothing clears the earlier messages of the press
    // here.
    QCOMPARE(m_f->messages.texts().last(), QString("下单成功"));
}

// QTEST_MAIN creates the QApplication that widgets need. The .moc include after it is required
// because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(tst_QuickTradeWindow)
#include "tst_QuickTradeWindow.moc"
