/*
 * Presses the order buttons of several trade windows and compares the price in the order that
 * reaches the test server with the text the window showed. open() builds one window of a given
 * Dialog kind and returns its sync box, price box and button, so the data tables run the same
 * steps over different windows; the take tests press a button in a listing row instead.
 * shownTexts() turns a window into a list of strings, so snapshots can be compared while quotes
 * change. init() makes a new fixture for each row; quotes are set with quote() and announced with
 * emitListSignals().
 */
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_OrderPutup.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_QuickTradeWindow.h"
#include "QPeltClient_TradeOrderSelectWidget.h"
#include "QPeltClient_TradeWindow.h"
#include "TradePriceText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

// What every press sends is the price its window shows, at the commodity's
// decimals: the order dialogs synced to float quotes or typed at, and the
// takes of both listing tables. Quotes are floats: 63496.02f is
// 63496.01953125 widened, and a box showing 63496.02 must send 63496.02.
// From the press until the order went out, quotes move nothing the
// window shows.
class tst_PricesSentAsShown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressSendsThePriceShown_data();
    void pressSendsThePriceShown();
    void takeSendsThePriceShown_data();
    void takeSendsThePriceShown();
    void priceBoxesShowTheWholePrice_data();
    void priceBoxesShowTheWholePrice();
    void shownStaysUntilSent_data();
    void shownStaysUntilSent();

private:
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

// Quick and QuickBest are one window with two sets of buttons, and OrderClose is the order window
// set up to close a position. The value passes through the data tables as an int and is cast back
// in the test.
enum Dialog { Classic, Order, OrderClose, Quick, QuickBest, CloseWindow, Take };

// One open dialog with the boxes and the button of the side pressed.
struct Opened
{
    // Owns the window; the three pointers below lead into its form and are valid only as long as
    // it lives.
    std::unique_ptr<QDialog> dialog;
    QCheckBox* sync = nullptr;
    QDoubleSpinBox* price = nullptr;
    QAbstractButton* press = nullptr;
};

// isBuy is the side of the order sent, not of the position closed, so the closing kinds turn it
// round when they describe the position.
Opened open(Dialog kind, int isBuy)
{
    Opened o;
    switch (kind) {
    case Classic: {
        auto* d = new KelvoTradeWindow;
        d->setMerpInfo("AG01", "白银", 3);
        d->setOrderKind(0);
        o.dialog.reset(d);
        o.sync = d->form().m_synCheckBox;
        o.price = isBuy ? d->form().m_buyPriceDoubleSpinBox : d->form().m_sellPriceDoubleSpinBox;
        o.press = isBuy ? d->form().m_buyPushButton : d->form().m_sellPushButton;
        break;
    }
    case Order:
    case OrderClose: {
        const bool close = kind == OrderClose;
        auto* d = new QPeltClient_TradeWindow(close ? 0 : 1, 0, nullptr, QString());
        // A close of a bought position sells, of a sold one buys.
        d->positionIsBuy = isBuy ? 0 : 1;
        d->setMerpInfo("AG01", "白银", 3, QString());
        d->setOrderKind(close ? 1 : 0);
        d->positionId = 77;
        o.dialog.reset(d);
        o.sync = d->form().m_synCheckBox;
        o.price = isBuy ? d->form().m_buyPriceDoubleSpinBox : d->form().m_sellPriceDoubleSpinBox;
        o.press = isBuy ? d->form().m_buyPushButton : d->form().m_sellPushButton;
        break;
    }
    case Quick:
    case QuickBest: {
        auto* d = new QPeltClient_QuickTradeWindow(nullptr);
        d->setMerpInfo("AG01", "白银", 3, QStringLiteral("银条"));
        d->setSmId(5);
        o.dialog.reset(d);
        o.sync = d->form().m_synCheckBox;
        o.price = isBuy ? d->form().m_buyPriceDoubleSpinBox : d->form().m_sellPriceDoubleSpinBox;
        // Both kinds get the price box of the listing buttons, but the best-quote buttons do not
        // send from it, so a test must take the QuickBest price from elsewhere.
        if (kind == QuickBest)
            o.press = isBuy ? d->form().mBtnBuy : d->form().mBtnSell;
        else
            o.press = isBuy ? d->form().m_buyPushButton : d->form().m_sellPushButton;
        break;
    }
    case CloseWindow: {
        auto* d = new QPeltClient_PingCanWindow(nullptr);
        d->addressValue = 0;
        // mOK serves both sides, so this flag alone decides what is sent: with isBuy 0 the
        // position is a bought one and the order sells.
        d->positionIsBuy = isBuy ? 0 : 1;
        d->setMerpInfo("AG01", "白银", 3, QString());
        d->setOrderKind(1);
        d->setMaxNumber(1);
        d->positionId = 77;
        o.dialog.reset(d);
        o.sync = d->form().m_synCheckBox;
        o.price = isBuy ? d->form().m_buyPriceDoubleSpinBox : d->form().m_sellPriceDoubleSpinBox;
        o.press = d->form().mOK;
        break;
    }
    case Take:
        // Opened from a listing table's row by the test itself.
        break;
    }
    // For Take the pointers are all null, so a caller must not use the result.
    return o;
}

// Every text the window shows: labels, boxes, combos and table cells of
// the widgets shown, each with its object's name.
QStringList shownTexts(const QWidget* window)
{
    QStringList texts;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // Asks whether the widget would show if the window did, so the snapshot also works before
        // the window is on screen and leaves out collapsed parts.
        if (!widget->isVisibleTo(window))
            continue;
        const QString name = widget->objectName() + QLatin1Char('=');
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            texts << name + label->text();
        } else if (auto* box = qobject_cast<const QAbstractSpinBox*>(widget)) {
            texts << name + box->text();
        } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            texts << name + combo->currentText();
        } else if (auto* table = qobject_cast<const QTableWidget*>(widget)) {
            // A table adds one text per filled cell, row by row, so a filled row added or removed
            // changes the length of the list. Buttons placed in cells are not items and are not
            // read.
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    if (const QTableWidgetItem* item = table->item(row, column))
                        texts << name + item->text();
                }
            }
        }
    }
    return texts;
}

// Sends key presses instead of setting the value, so the text passes the box's own validation as a
// user's typing would. Without the selection the digits would go into the old text.
void typeInto(QDoubleSpinBox* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

void tst_PricesSentAsShown::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    // No customer's own rules ("wd" lists the system's listings alone).
    CompanyName = "kv";
    // These flags are static and outlive the windows; the expanded order row sets one to true,
    // which would otherwise reach the rows after it.
    QPeltClient_TradeWindow::rememberedExpanded = false;
    KelvoTradeWindow::rememberedExpanded = false;
    // Five-digit prices whose floats are not what the windows show.
    OrderDialogFixture::quote("AG01", 63496.02f, 63555.03f);
}

void tst_PricesSentAsShown::cleanup()
{
    m_f.reset();
}

// The side of the quote depends on the window. A new order from the order window or the quick
// listing buttons buys at the bid and sells at the ask; the classic window, the closing windows
// and the best-quote buttons buy at the ask and sell at the bid. A row with an empty typed text
// runs synced.
void tst_PricesSentAsShown::pressSendsThePriceShown_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("price");

    const double bid = 63496.02;
    const double ask = 63555.03;
    // Synced: the dialog priced at a quote, then the same quote pushed again.
    QTest::newRow("classic buy, synced at the ask") << int(Classic) << 1 << QString() << ask;
    QTest::newRow("classic sell, synced at the bid") << int(Classic) << 0 << QString() << bid;
    QTest::newRow("order buy, synced at the bid") << int(Order) << 1 << QString() << bid;
    QTest::newRow("order sell, synced at the ask") << int(Order) << 0 << QString() << ask;
    QTest::newRow("order close selling, synced at the bid") << int(OrderClose) << 0 << QString() << bid;
    QTest::newRow("order close buying, synced at the ask") << int(OrderClose) << 1 << QString() << ask;
    QTest::newRow("quick listing buy, synced at the bid") << int(Quick) << 1 << QString() << bid;
    QTest::newRow("quick listing sell, synced at the ask") << int(Quick) << 0 << QString() << ask;
    QTest::newRow("quick buy at the best quote") << int(QuickBest) << 1 << QString() << ask;
    QTest::newRow("quick sell at the best quote") << int(QuickBest) << 0 << QString() << bid;
    QTest::newRow("close window selling, synced at the bid") << int(CloseWindow) << 0 << QString() << bid;
    QTest::newRow("close window buying, synced at the ask") << int(CloseWindow) << 1 << QString() << ask;
    // Typed with the sync off.
    QTest::newRow("classic buy, typed") << int(Classic) << 1 << "60000.55" << 60000.55;
    QTest::newRow("order buy, typed") << int(Order) << 1 << "6123.22" << 6123.22;
    QTest::newRow("order close selling, typed") << int(OrderClose) << 0 << "63513.98" << 63513.98;
    QTest::newRow("quick listing buy, typed") << int(Quick) << 1 << "6115.28" << 6115.28;
    QTest::newRow("close window selling, typed") << int(CloseWindow) << 0 << "63513.98" << 63513.98;
}

void tst_PricesSentAsShown::pressSendsThePriceShown()
{
    QFETCH(int, dialog);
    QFETCH(int, isBuy);
    QFETCH(QString, typed);
    QFETCH(double, price);

    Opened o = open(Dialog(dialog), isBuy);
    if (typed.isEmpty()) {
        o.sync->setChecked(true);
        // Quote pushes that show as before leave the box's value as it is.
        OrderDialogFixture::quote("AG01", 63496.02f, 63555.03f);
        m_f->f.session()->emitListSignals();
        m_f->f.session()->emitListSignals();
    } else {
        // With the sync off, the push that follows the typing must leave the typed price alone;
        // with it on, the quote would go back into the box.
        o.sync->setChecked(false);
        o.dialog->show();
        typeInto(o.price, typed);
        m_f->f.session()->emitListSignals();
    }
    if (dialog != QuickBest)
        QCOMPARE(o.price->text(), priceText(price, 2));
    o.press->click();

    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("Isbuy").toInt(), isBuy);
    // QCOMPARE on doubles allows a relative difference of about 1e-12. The widened float is
    // 0.00046875 below 63496.02, about 7e-9 of it, so an order that carries the float unrounded
    // fails here.
    QCOMPARE(sent.at(0).value("price").toDouble(), price);
    // The contract, where there is one, names the same price.
    for (const OrderDialogFixture::Contract& contract : qAsConst(m_f->contracts))
        QCOMPARE(contract.info.price, price);
}

void tst_PricesSentAsShown::takeSendsThePriceShown_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<double>("listed");
    QTest::addColumn<double>("price");

    QTest::newRow("classic table, a float price") << true << double(63496.02f) << 63496.02;
    QTest::newRow("classic table, more digits than shown") << true << 6115.2849 << 6115.28;
    QTest::newRow("order dialog table, a float price") << false << double(63496.02f) << 63496.02;
    QTest::newRow("order dialog table, more digits than shown") << false << 6115.2849 << 6115.28;
}

void tst_PricesSentAsShown::takeSendsThePriceShown()
{
    QFETCH(bool, classic);
    QFETCH(double, listed);
    QFETCH(double, price);

    std::unique_ptr<KelvoTrade_ListingWidget> table;
    QTableWidget* sells = nullptr;
    if (classic) {
        auto* t = new QPeltClient_OrderSelectWidget;
        t->setMerpCode("AG01", 5);
        sells = t->sellTable();
        table.reset(t);
    } else {
        auto* t = new QPeltClient_TradeOrderSelectWidget;
        t->setMerpCode("AG01", 5, 0);
        sells = t->sellTable();
        table.reset(t);
    }
    const QJsonObject listing{{"id", 31},       {"ip", "u2"},      {"mmcode", "AG01"}, {"number", 4},
                              {"oddnumber", 3}, {"price", listed}, {"commodity", 5},   {"username", "u2"}};
    m_f->f.server.push(0, "select_dorder_sell", QJsonObject{{"orderlist", QJsonArray{listing}}});
    QTRY_COMPARE_WITH_TIMEOUT(sells->rowCount(), 1, kKelvoTestPatienceMs);
    // The order dialog's table has its price in column 5, the classic one in column 3; in both the
    // take button sits two columns further right, at 7 and 5.
    const int priceColumn = classic ? 3 : 5;
    QCOMPARE(sells->item(0, priceColumn)->text(), priceText(price, 2));

    auto* take = qobject_cast<QPushButton*>(sells->cellWidget(0, classic ? 5 : 7));
    QVERIFY(take);
    // The order dialog's table asks the quantity first; its 确定 sends.
    QObject watch;
    // Registered before the click, so that the quantity dialog is answered as it opens; a dialog
    // of another type is left alone.
    KelvoTest_DialogWatch::whenOpens(&watch, [](QDialog* dialog) {
        if (auto* putup = qobject_cast<QPeltClient_OrderPutup*>(dialog))
            putup->okButton()->click();
    });
    take->click();
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("price").toDouble(), price);
    QCOMPARE(sent.at(0).value("matchid").toInt(), 31);
}

// Five windows times five prices make 25 rows, up to the 12 characters of 123456789.01. QuickBest
// shares the window of Quick and Take has no price box, so neither is listed.
void tst_PricesSentAsShown::priceBoxesShowTheWholePrice_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("typed");

    for (const auto& [kind, name] :
         {std::make_pair(Classic, "classic"), std::make_pair(Order, "order"), std::make_pair(OrderClose, "order close"),
          std::make_pair(Quick, "quick"), std::make_pair(CloseWindow, "close window")}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, 63513.98").arg(name))) << int(kind) << "63513.98";
        QTest::newRow(qPrintable(QStringLiteral("%1, 60000.55").arg(name))) << int(kind) << "60000.55";
        QTest::newRow(qPrintable(QStringLiteral("%1, 999999.99").arg(name))) << int(kind) << "999999.99";
        QTest::newRow(qPrintable(QStringLiteral("%1, 1234567.89").arg(name))) << int(kind) << "1234567.89";
        QTest::newRow(qPrintable(QStringLiteral("%1, 123456789.01").arg(name))) << int(kind) << "123456789.01";
    }
}

void tst_PricesSentAsShown::priceBoxesShowTheWholePrice()
{
    QFETCH(int, dialog);
    QFETCH(QString, typed);

    Opened o = open(Dialog(dialog), 0);
    o.sync->setChecked(false);
    o.dialog->show();
    // Sizes are only final once the window is laid out and on screen, so the widths below must not
    // be read earlier.
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog.get(), kKelvoTestPatienceMs));
    typeInto(o.price, typed);
    // Fails if the box's maximum or its decimals cut the number, or if it shows group separators.
    QCOMPARE(o.price->text(), typed);
    // The text fits the box's editor whole, none of it scrolled away or
    // under the arrows.
    auto* edit = o.price->findChild<QLineEdit*>();
    QVERIFY(edit);
    const QRect inside = o.dialog->rect();
    // The box's corner is mapped to the window's coordinates, since its own rect starts at 0,0 and
    // would say nothing about where it lies.
    QVERIFY(inside.contains(QRect(o.price->mapTo(o.dialog.get(), QPoint(0, 0)), o.price->size())));
    // The editor is narrower than the box by the arrows and the frame, so it is the editor's width
    // that counts, with 4 pixels to spare.
    QVERIFY2(edit->fontMetrics().horizontalAdvance(typed) + 4 <= edit->width(),
             qPrintable(QStringLiteral("%1 px of text in a %2 px editor")
                            .arg(edit->fontMetrics().horizontalAdvance(typed))
                            .arg(edit->width())));
}

void tst_PricesSentAsShown::shownStaysUntilSent_data()
{
    // The dialog, the side pressed, and whether the question, the contract
    // and the order delay come (a take has only its contract).
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("contract");
    QTest::addColumn<bool>("delayed");

    QTest::newRow("quick buy at the best quote") << int(QuickBest) << 1 << true << true << true;
    QTest::newRow("quick sell at the best quote") << int(QuickBest) << 0 << true << true << true;
    QTest::newRow("quick listing buy") << int(Quick) << 1 << true << true << true;
    QTest::newRow("order dialog buy, expanded") << int(Order) << 1 << true << true << true;
    QTest::newRow("order dialog close selling") << int(OrderClose) << 0 << true << true << true;
    QTest::newRow("classic buy") << int(Classic) << 1 << true << false << true;
    QTest::newRow("close window selling") << int(CloseWindow) << 0 << false << false << true;
    QTest::newRow("take of a sell listing") << int(Take) << 1 << false << true << false;
}

void tst_PricesSentAsShown::shownStaysUntilSent()
{
    // Quotes move while the order waits out its delay, under the question
    // and under the contract: the window shows throughout what it showed at
    // the press, and that is what goes out.
    QFETCH(int, dialog);
    QFETCH(int, isBuy);
    QFETCH(bool, asks);
    QFETCH(bool, contract);
    QFETCH(bool, delayed);

    // Each step of the wait moves both first levels.
    int moves = 0;
    // The first call gives about 63503.13 and 63562.14, so a text that followed the quote would
    // differ at two decimals. The count also gives the final quote for the last check.
    const auto moveQuote = [&] {
        ++moves;
        OrderDialogFixture::quote("AG01", 63496.02f + 7.11f * moves, 63555.03f + 7.11f * moves);
        m_f->f.session()->emitListSignals();
    };
    QWidget* window = nullptr;
    QStringList atPress;
    QList<QStringList> meanwhile;
    QList<double> contractPrices;
    // Takes the place of the contract dialog and accepts with true. It takes a snapshot, moves the
    // quote and takes another, so a change already there and one caused by this move both show up.
    setContractRunner([&](QWidget*, const QString&, int, const IndentureInfo& info) {
        contractPrices << info.price;
        meanwhile << shownTexts(window);
        moveQuote();
        meanwhile << shownTexts(window);
        return true;
    });
    m_f->messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (!message.question)
            return;
        meanwhile << shownTexts(window);
        moveQuote();
        meanwhile << shownTexts(window);
    });

    double shownPrice = 0;
    std::function<QString()> quoteView;
    Opened o;
    std::unique_ptr<QPeltClient_TradeOrderSelectWidget> listings;
    if (dialog == Take) {
        // The take's price is the listing's, shown in its row.
        listings.reset(new QPeltClient_TradeOrderSelectWidget);
        listings->setMerpCode("AG01", 5, 0);
        const QJsonObject listing{{"id", 31},       {"ip", "u2"},        {"mmcode", "AG01"}, {"number", 4},
                                  {"oddnumber", 3}, {"price", 63560.04}, {"commodity", 5},   {"username", "u2"}};
        m_f->f.server.push(0, "select_dorder_sell", QJsonObject{{"orderlist", QJsonArray{listing}}});
        QTRY_COMPARE_WITH_TIMEOUT(listings->sellTable()->rowCount(), 1, kKelvoTestPatienceMs);
        shownPrice = listings->sellTable()->item(0, 5)->text().toDouble();
        QObject watch;
        KelvoTest_DialogWatch::whenOpens(&watch, [&](QDialog* opened) {
            auto* putup = qobject_cast<QPeltClient_OrderPutup*>(opened);
            if (!putup)
                return;
            // The snapshot has to come before the click on OK, since the contract hook compares
            // this same window with it once the take goes on.
            window = putup;
            atPress = shownTexts(putup);
            putup->okButton()->click();
        });
        auto* take = qobject_cast<QPushButton*>(listings->sellTable()->cellWidget(0, 7));
        QVERIFY(take);
        take->click();
    } else {
        // Set before the window is made so that it comes up expanded; the visibility check further
        // down makes sure that the quote tables are really open.
        if (dialog == Order)
            QPeltClient_TradeWindow::rememberedExpanded = true;
        o = open(Dialog(dialog), isBuy);
        window = o.dialog.get();
        o.sync->setChecked(true);
        o.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(o.dialog.get(), kKelvoTestPatienceMs));
        if (auto* quick = qobject_cast<QPeltClient_QuickTradeWindow*>(window)) {
            // A quick order at the best quote goes at the first level of the
            // other side, shown in the quick zone; the quote tables beside.
            QLabel* best = isBuy ? quick->form().LblSell : quick->form().LblBuy;
            if (dialog == QuickBest)
                shownPrice = best->text().toDouble();
            quoteView = [quick] { return quick->form().LblBuy->text(); };
        } else if (auto* order = qobject_cast<QPeltClient_TradeWindow*>(window)) {
            if (dialog == Order) {
                QVERIFY(order->listings()->buyQuotes()->isVisibleTo(window));
                quoteView = [order] { return order->listings()->buyQuotes()->item(2, 1)->text(); };
            }
        }
        if (dialog != QuickBest)
            shownPrice = o.price->text().toDouble();
        // The delay is what lets click() below return with the order still unsent, so that the
        // quote can be moved twice in between.
        m_f->f.session()->orderDelay = 3;
        atPress = shownTexts(window);
        o.press->click();
        auto* entry = static_cast<KelvoTrade_OrderEntryDialog*>(o.dialog.get());
        QVERIFY(entry->procedure()->waiting());
        // Quotes under the order delay.
        moveQuote();
        meanwhile << shownTexts(window);
        moveQuote();
        meanwhile << shownTexts(window);
        // Runs the event loop until the order is let go. The question and contract hooks must have
        // had their turn before they are cleared.
        QTRY_VERIFY_WITH_TIMEOUT(!entry->procedure()->holding(), kKelvoTestPatienceMs);
    }
    // Both hooks refer to locals of this function and must not outlive it.
    m_f->messages.setOnShow({});
    setContractRunner({});

    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("Isbuy").toInt(), isBuy);
    // shownPrice was read back from the text on screen, so this compares the order with what a
    // user saw, not with the quote.
    QCOMPARE(sent.at(0).value("price").toDouble(), shownPrice);
    QCOMPARE(m_f->messages.questions().size(), asks ? 1 : 0);
    QCOMPARE(contractPrices.size(), contract ? 1 : 0);
    for (double price : qAsConst(contractPrices))
        QCOMPARE(price, shownPrice);
    // The window was looked at under every quote that came.
    QCOMPARE(meanwhile.size(), (delayed ? 2 : 0) + (asks ? 2 : 0) + (contract ? 2 : 0));
    // A best-quote buy, for example, has two looks each for delay, question and contract, 6 in
    // all, over 4 moves, and ends at a bid of 63524.46. Without this check empty snapshots would
    // compare equal and prove nothing.
    QVERIFY(!atPress.isEmpty());
    for (const QStringList& shown : qAsConst(meanwhile))
        QCOMPARE(shown, atPress);
    // Once the order went out the quote views show the latest quote.
    if (quoteView)
        QCOMPARE(quoteView(), priceText(double(63496.02f + 7.11f * moves), 2));
}

QTEST_MAIN(tst_PricesSentAsShown)
#include "tst_PricesSentAsShown.moc"
