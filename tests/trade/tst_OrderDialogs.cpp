/*
 * Opens the two order dialogs against an OrderDialogFixture, drives them through their setters,
 * quote pushes and button clicks, and reads the result back from their form widgets. Qt Test calls
 * init() and cleanup() around each data row, so a row gets its own fixture with its own server
 * counts, recorded contracts and launched addresses. The _data() functions supply rows that mostly
 * run one body over both dialog types through their common base KelvoTrade_OrderDialog. Where a
 * test sends an order, the order is read with settledOrders() or orders() and the reply is given
 * with answer(), after which the event loop has to run before the dialog reacts. The side of a
 * position is set before setMerpInfo(), and setOrderKind() follows it.
 */
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_TradeWindow.h"
#include "RunOrderDialog.h"
#include "TradeCalculations.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

// The two order dialogs' forms and what their setters show: sizes and the
// remembered expansion, a close order's one side, the quantity limits, the
// commodity and its merchandise detail, the photo and the runner.
class tst_OrderDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizesAndRememberedExpansion_data();
    void sizesAndRememberedExpansion();
    void heightFollowsTheContent_data();
    void heightFollowsTheContent();
    void closeShowsOneSide_data();
    void closeShowsOneSide();
    void maxNumber_data();
    void maxNumber();
    void maximaWaitForTheFirstPrice();
    void openingFillsCommodityAndDetail();
    void feeUnits_data();
    void feeUnits();
    void descriptionBreaks_data();
    void descriptionBreaks();
    void photo_data();
    void photo();
    void contractCarriesTheOrder();
    void runnerOpensTheDialogAsked();

private:
    // Emptied in cleanup(), after the test function has returned, so dialogs held as locals are
    // destroyed before the fixture they talk to.
    std::unique_ptr<OrderDialogFixture> m_f;
};

// The two rememberedExpanded flags are static and outlive the dialogs, and tests here change them.
// Setting them back for each row keeps a row independent of the one before. A failed QVERIFY in
// init() makes Qt Test skip the row's test body.
void tst_OrderDialogs::init()
{
    // cleanup() has already emptied m_f. Otherwise reset(new ...) would build the second fixture
    // while the first still existed, since the argument is constructed before the old object is
    // deleted.
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    QPeltClient_TradeWindow::rememberedExpanded = true;
    KelvoTradeWindow::rememberedExpanded = false;
}

void tst_OrderDialogs::cleanup()
{
    m_f.reset();
}

// The two widths are lower bounds, not exact sizes. startsExpanded has to agree with the flags
// that init() sets: true for the order dialog, false for the classic one.
void tst_OrderDialogs::sizesAndRememberedExpansion_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("expanded");
    QTest::addColumn<int>("collapsed");
    QTest::addColumn<bool>("startsExpanded");

    // Widths, widened where the content needs it; the heights follow the
    // content.
    QTest::newRow("order dialog") << false << 1200 << 400 << true;
    QTest::newRow("classic dialog") << true << 769 << 367 << false;
}

// Follows one dialog through its expand button and its default box, and opens further dialogs in
// between to see which of the two changed the remembered state. For the order dialog the first
// opens at 1200 or more and a click on the button narrows it, yet a new one still opens wide. Once
// the box is clicked, the next one opens narrow.
void tst_OrderDialogs::sizesAndRememberedExpansion()
{
    QFETCH(bool, classic);
    QFETCH(int, expanded);
    QFETCH(int, collapsed);
    QFETCH(bool, startsExpanded);

    // Reads the remembered state anew on each call, because the constructor applies it. Returning
    // the base class lets the rest of the test treat both dialogs alike.
    const auto make = [classic]() -> std::unique_ptr<KelvoTrade_OrderDialog> {
        if (classic)
            return std::unique_ptr<KelvoTrade_OrderDialog>(new KelvoTradeWindow);
        return std::unique_ptr<KelvoTrade_OrderDialog>(new QPeltClient_TradeWindow(1, 0, nullptr, QString()));
    };
    auto first = make();
    QVERIFY(first->width() >= (startsExpanded ? expanded : collapsed));
    QCOMPARE(first->form().checkBox_DefaultFlag->isChecked(), startsExpanded);
    // The dialog has not been shown, so isVisible() would be false for its children whatever their
    // state. isVisibleTo() tells whether the widget would appear together with the dialog.
    QCOMPARE(first->form().widget_MerpInfo->isVisibleTo(first.get()), startsExpanded);

    // The expand button alone changes neither this default nor the box.
    const QSize opened = first->size();
    first->form().Btn_Expand->click();
    QVERIFY(first->width() >= (startsExpanded ? collapsed : expanded));
    // The bound above is not enough for the order dialog: one still 1200 wide also satisfies >=
    // 400. Comparing with the opening width proves that the click changed something.
    QVERIFY(startsExpanded ? first->width() < opened.width() : first->width() > opened.width());
    QCOMPARE(make()->size(), opened);

    // The box decides how later dialogs open; this one stays.
    const QSize now = first->size();
    first->form().checkBox_DefaultFlag->click();
    QCOMPARE(first->size(), now);
    auto second = make();
    // The button has left the first dialog in the state opposite to its opening one, and the box
    // has now flipped the default to that same state, so the sizes must be equal.
    QCOMPARE(second->size(), now);
    QCOMPARE(second->form().checkBox_DefaultFlag->isChecked(), !startsExpanded);

    if (!classic) {
        // A close dialog stays collapsed whatever is remembered.
        QPeltClient_TradeWindow::rememberedExpanded = true;
        // Style 0 makes the close form. The remembered state has to be true at this point: with
        // the false left by the click on the box, a collapsed dialog would prove nothing.
        QPeltClient_TradeWindow close(0, 0, nullptr, QString());
        QVERIFY(close.width() >= collapsed);
        QVERIFY(close.form().widget_MerpTableInfo->isHidden());
        QVERIFY(close.form().Btn_Expand->isHidden());
        QVERIFY(close.form().label_5->isHidden());
        QVERIFY(!close.form().m_mpNameComoBox->isEnabled());
    }
}

// bottomMargin is the gap in pixels expected under the lowest widget, 15 for the order dialog and
// 1 for the classic one. Style 0 stands for the close form, which the body pairs with order kind
// 1.
void tst_OrderDialogs::heightFollowsTheContent_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("bottomMargin");

    QTest::newRow("order dialog, expanded") << false << 1 << true << 15;
    QTest::newRow("order dialog, collapsed") << false << 1 << false << 15;
    QTest::newRow("order dialog, T+5 close form") << false << 0 << false << 15;
    QTest::newRow("classic dialog, expanded") << true << 1 << true << 1;
    QTest::newRow("classic dialog, collapsed") << true << 1 << false << 1;
    QTest::newRow("classic dialog, close form") << true << 0 << false << 1;
}

// Shows the dialog for real, because visibility and final geometry are read from it, and then
// measures the free band under its content until the layout has settled.
void tst_OrderDialogs::heightFollowsTheContent()
{
    QFETCH(bool, classic);
    QFETCH(int, style);
    QFETCH(bool, expanded);
    QFETCH(int, bottomMargin);

    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (classic) {
        // Has to come before the constructor, which takes the opening state from this flag.
        KelvoTradeWindow::rememberedExpanded = expanded;
        auto* d = new KelvoTradeWindow;
        d->positionIsBuy = 1;
        d->setMerpInfo("AG01", "白银", 3);
        d->setOrderKind(style == 0 ? 1 : 0);
        dialog.reset(d);
    } else {
        QPeltClient_TradeWindow::rememberedExpanded = expanded;
        auto* d = new QPeltClient_TradeWindow(style, 0, nullptr, style == 0 ? QStringLiteral("平仓") : QString());
        d->positionIsBuy = 1;
        d->setMerpInfo("AG01", "白银", 3, QString());
        d->setOrderKind(style == 0 ? 1 : 0);
        dialog.reset(d);
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    QCOMPARE(dialog->form().widget_MerpTableInfo->isVisible(), expanded);

    // The lowest of the form's widgets (not the cells of its tables) ends
    // at the bottom margin; none reaches below the dialog.
    QString outside;
    // Returns the free pixels under the lowest counted widget, or -1 with that widget's name in
    // outside when one sticks out above or below. With a dialog 600 high whose lowest widget
    // covers rows up to 584, lowest becomes 585 and the band is 15.
    const auto bottomBand = [&dialog, &outside] {
        // Cells and scroll parts of the tables are the tables' business.
        const auto inTable = [](const QWidget* widget) {
            for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
                if (qobject_cast<const QAbstractItemView*>(up))
                    return true;
            }
            return false;
        };
        int lowest = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->size().isEmpty() || inTable(widget))
                continue;
            const QRect at(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size());
            // Heights only: the test screen is narrower than an expanded dialog.
            if (at.top() < 0 || at.bottom() >= dialog->height()) {
                outside = widget->objectName();
                return -1;
            }
            // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one is
            // added to get the first free row.
            lowest = qMax(lowest, at.bottom() + 1);
        }
        return dialog->height() - lowest;
    };
    // The condition is evaluated again on each try, since the layout may still be moving. With a
    // margin of 15 it accepts bands from 0 to 21, with a margin of 1 from 0 to 7. The -1 for a
    // widget outside fails the first half.
    QTRY_VERIFY2_WITH_TIMEOUT(
        bottomBand() >= 0 && bottomBand() <= bottomMargin + 6,
        qPrintable(
            QStringLiteral("%1 px below the content of %2 %3").arg(bottomBand()).arg(dialog->height()).arg(outside)),
        kKelvoTestPatienceMs);
}

void tst_OrderDialogs::closeShowsOneSide_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("positionIsBuy");

    QTest::newRow("order dialog, bought") << false << 1;
    QTest::newRow("order dialog, sold") << false << 0;
    QTest::newRow("classic dialog, bought") << true << 1;
    QTest::newRow("classic dialog, sold") << true << 0;
}

// Checks button, box and label of each side by isHidden(), which reports an explicit hide even
// though the dialog is not shown. The hidden button must be disabled too, both at opening and
// after a reply has come in.
void tst_OrderDialogs::closeShowsOneSide()
{
    QFETCH(bool, classic);
    QFETCH(int, positionIsBuy);

    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (classic) {
        auto* window = new KelvoTradeWindow;
        window->positionIsBuy = positionIsBuy;
        window->setMerpInfo("AG01", "白银", 3);
        dialog.reset(window);
    } else {
        auto* window = new QPeltClient_TradeWindow(0, 0, nullptr, QString());
        window->positionIsBuy = positionIsBuy;
        window->setMerpInfo("AG01", "白银", 3, QString());
        dialog.reset(window);
    }
    dialog->setOrderKind(1);
    OrderForm& form = dialog->form();
    // A bought position closes by selling.
    const bool sellShown = positionIsBuy == 1;
    QCOMPARE(form.m_sellPushButton->isHidden(), !sellShown);
    QCOMPARE(form.m_sellPriceDoubleSpinBox->isHidden(), !sellShown);
    QCOMPARE(form.label_4->isHidden(), !sellShown);
    QCOMPARE(form.m_buyPushButton->isHidden(), sellShown);
    QCOMPARE(form.m_buyNumberSpinBox->isHidden(), sellShown);
    QCOMPARE(form.label_3->isHidden(), sellShown);
    QPushButton* hidden = sellShown ? form.m_buyPushButton : form.m_sellPushButton;
    QVERIFY(!hidden->isEnabled());
    if (classic)
        QCOMPARE(form.m_pjLabel->text(), QString("平仓单"));

    // An answer re-enables the side shown only.
    (sellShown ? form.m_sellPushButton : form.m_buyPushButton)->click();
    QCOMPARE(m_f->settledOrders().size(), 1);
    // The reply travels through the loopback server, so the test waits for busy() to fall.
    // Re-enabling both buttons at that moment would bring the hidden side back to life, which the
    // next checks rule out.
    m_f->answer(20);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kKelvoTestPatienceMs);
    QVERIFY(!hidden->isEnabled());
    QVERIFY((sellShown ? form.m_sellPushButton : form.m_buyPushButton)->isEnabled());
}

void tst_OrderDialogs::maxNumber_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("held");

    QTest::newRow("order dialog holds 99999") << false << 100000 << 99999;
    QTest::newRow("classic dialog holds 99") << true << 150 << 99;
}

// The spin boxes clamp what setMaxNumber() gives them, while the classic labels show the number
// unclamped: for 150 the boxes hold 99 and the labels say 150.
void tst_OrderDialogs::maxNumber()
{
    QFETCH(bool, classic);
    QFETCH(int, number);
    QFETCH(int, held);

    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (classic) {
        auto* window = new KelvoTradeWindow;
        window->positionIsBuy = 1;
        window->setMerpInfo("AG01", "白银", 3);
        dialog.reset(window);
    } else {
        dialog.reset(new QPeltClient_TradeWindow(0, 0, nullptr, QString()));
    }
    dialog->setOrderKind(1);
    dialog->setMaxNumber(number);
    QCOMPARE(dialog->form().m_buyNumberSpinBox->value(), held);
    QCOMPARE(dialog->form().m_sellNumberSpinBox->value(), held);
    if (classic) {
        QCOMPARE(dialog->form().m_buyMAXLabel->text(), QString("最大买单量150手"));
        QCOMPARE(dialog->form().m_sellMAXLabel->text(), QString("最大卖单量150手"));
    }
}

void tst_OrderDialogs::maximaWaitForTheFirstPrice()
{
    // CU02 has no quote yet: its maxima are unknown, never -1.
    availableFunds = 1000;
    KelvoTradeWindow dialog;
    dialog.setMerpInfo("CU02", "铜", 3);
    QCOMPARE(dialog.form().m_buyMAXLabel->text(), QString("最大买单量--手"));
    QCOMPARE(dialog.form().m_sellMAXLabel->text(), QString("最大卖单量--手"));
    // Its first quote brings them, with or without the price sync.
    OrderDialogFixture::quote("CU02", 50.f, 50.5f);
    m_f->f.session()->emitListSignals();
    // Guards the two comparisons below. They build their expected text from the same functions, so
    // a zero or negative maximum would otherwise match itself.
    QVERIFY(maxBuyLots("CU02") > 0);
    QCOMPARE(dialog.form().m_buyMAXLabel->text(), QString("最大买单量%1手").arg(maxBuyLots("CU02")));
    QCOMPARE(dialog.form().m_sellMAXLabel->text(), QString("最大卖单量%1手").arg(maxSellLots("CU02")));
}

// The query count is taken before the dialog exists, because opening it is what sends the queries.
// The body then checks the form as filled by the setters, and last how the sync box decides
// whether a quote push may overwrite a price.
void tst_OrderDialogs::openingFillsCommodityAndDetail()
{
    const int queries = m_f->f.server.count(0, "select_dorder_buy");
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo("AG01", "白银", 3, "银锭");
    dialog.setOrderKind(0);
    OrderForm& form = dialog.form();
    QCOMPARE(form.m_mpNameComoBox->currentData().toString(), QString("AG01"));
    QCOMPARE(form.m_buyPriceDoubleSpinBox->decimals(), 2);
    QCOMPARE(form.m_buyPriceDoubleSpinBox->singleStep(), 0.01);
    // For an opening order in this dialog each box starts at its own side's level 1: the buy box
    // at 100.03, the sell box at 100.05.
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 100.03);
    QCOMPARE(form.m_sellPriceDoubleSpinBox->value(), 100.05);
    QCOMPARE(form.m_merpComboBox->count(), 2);
    QCOMPARE(form.m_merpComboBox->currentText(), QString("银锭"));
    QCOMPARE(form.m_Processorsname->currentText(), QString("加工商6"));
    QCOMPARE(form.label_8->text(), QString("(加工费为1.5元/克)"));
    QCOMPARE(form.label_9->text(), QString("(运费为20元/笔)"));
    QCOMPARE(form.label_10->text(), QString("(交易补贴-3元/笔)"));
    QCOMPARE(form.label_11->text(), QString("(包装总量0.25元/笔)"));
    QCOMPARE(form.m_numberDayComboBox->currentText(), QString("7"));
    QCOMPARE(form.m_addressComboBox->currentText(), QString("上海"));
    // The dialog asks both sides, and so does its listing table for each
    // side it holds no reply of.
    QVERIFY(m_f->f.server.waitForCommand(0, "select_dorder_sell", queries + 2));
    // Read without a wait of its own. It relies on the buy queries having arrived by the time the
    // second sell query was seen.
    QCOMPARE(m_f->f.server.count(0, "select_dorder_buy"), queries + 2);

    // Unchecking the sync keeps a typed price through quote pushes.
    form.m_synCheckBox->setChecked(false);
    form.m_buyPriceDoubleSpinBox->setValue(99.5);
    OrderDialogFixture::quote("AG01", 101.0f, 101.2f);
    m_f->f.session()->emitListSignals();
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 99.5);
    form.m_synCheckBox->setChecked(true);
    // No push comes between the check mark and this line, so setting the box applies the latest
    // buy quote, 101.0, at once.
    QCOMPARE(form.m_buyPriceDoubleSpinBox->value(), 101.0);
}

void tst_OrderDialogs::feeUnits_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("unit");

    QTest::newRow("jx Cu10 per tonne") << "jx"
                                       << "Cu10"
                                       << "吨";
    QTest::newRow("jx CU per tonne") << "jx"
                                     << "CU"
                                     << "吨";
    QTest::newRow("qz Cu10 per gram") << "qz"
                                      << "Cu10"
                                      << "克";
    QTest::newRow("qz CU10 per tonne") << "qz"
                                       << "CU10"
                                       << "吨";
    QTest::newRow("others per gram") << ""
                                     << "CU10"
                                     << "克";
}

// The unit in the fee label depends on the company and on the exact spelling of the code. Under
// qz, Cu10 is charged per gram and CU10 per tonne, so a comparison ignoring case would break one
// of the two rows.
void tst_OrderDialogs::feeUnits()
{
    QFETCH(QString, company);
    QFETCH(QString, code);
    QFETCH(QString, unit);

    CompanyName = company;
    // The row's code needs both a commodity entry and a merchandise detail before setMerpInfo()
    // runs, since label_8 is read straight after that call.
    merpMap.insert(code, OrderDialogFixture::merp(code, "铜" + code));
    merpDInfoMap.insert(40, OrderDialogFixture::detail(40, code, "电解铜"));
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo(code, "铜" + code, 3, QString());
    QCOMPARE(dialog.form().label_8->text(), QString("(加工费为1.5元/%1)").arg(unit));
}

void tst_OrderDialogs::descriptionBreaks_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shown");

    QTest::newRow("15 characters unbroken") << "一二三四五六七八九十一二三四五"
                                            << "一二三四五六七八九十一二三四五";
    QTest::newRow("16 characters broken after 15") << "一二三四五六七八九十一二三四五六"
                                                   << "一二三四五六七八九十一二三四五\r\n六";
}

// A description of 15 characters stays on one line, and the sixteenth moves behind a line break.
// The tool tip keeps the unbroken text, so the break belongs to the display and not to the stored
// description.
void tst_OrderDialogs::descriptionBreaks()
{
    QFETCH(QString, description);
    QFETCH(QString, shown);

    // Detail 5 is the one AG01 opens with, as the smId in contractCarriesTheOrder() shows.
    // Changing it after setMerpInfo() would come too late for the label.
    merpDInfoMap[5].SMDescription = description;
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo("AG01", "白银", 3, QString());
    QCOMPARE(dialog.form().mDiscribtion->text(), shown);
    QCOMPARE(dialog.form().mDiscribtion->toolTip(), description);
}

// A relative picture path replaces what follows the last slash of the base path: a/b.jpg against
// /merp/property? gives /merp/a/b.jpg. A rooted path keeps only scheme, host and port. The file:
// row expects that nothing is launched.
void tst_OrderDialogs::photo_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("opened");

    QTest::newRow("relative to the merchandise service") << "http://127.0.0.1:9480/merp/property?"
                                                         << "a/b.jpg"
                                                         << "http://127.0.0.1:9480/merp/a/b.jpg";
    QTest::newRow("rooted path") << "http://127.0.0.1:9480/merp/property?"
                                 << "/pic/b.jpg"
                                 << "http://127.0.0.1:9480/pic/b.jpg";
    QTest::newRow("https address") << ""
                                   << "https://127.0.0.1/x.png"
                                   << "https://127.0.0.1/x.png";
    QTest::newRow("no picture") << "http://127.0.0.1/"
                                << ""
                                << "";
    QTest::newRow("a program's path") << ""
                                      << "file:///bin/sh"
                                      << "";
    QTest::newRow("relative without a service") << ""
                                                << "a/b.jpg"
                                                << "";
}

void tst_OrderDialogs::photo()
{
    QFETCH(QString, base);
    QFETCH(QString, image);
    QFETCH(QString, opened);

    const QString saved = MerpPropertyUrl;
    MerpPropertyUrl = base;
    merpDInfoMap[5].SMImg = image;
    KelvoTest_LauncherRecorder& launcher = m_f->f.launcher;
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo("AG01", "白银", 3, QString());
    dialog.form().Btn_LookMerpPhoto->click();
    // Put back before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the global changed for later tests.
    MerpPropertyUrl = saved;
    // An empty column means that the launcher was not called at all, which differs from a call
    // with an empty QUrl.
    QCOMPARE(launcher.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
}

// Sells 4 AG01 at the synced price and compares the contract recorded by the fixture field by
// field: the prefix SL and isBuy 0 mark the sale, and the price is the sell box's 100.05.
void tst_OrderDialogs::contractCarriesTheOrder()
{
    merpDInfoMap[5].SPPack = "盒";
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo("AG01", "白银", 3, QString());
    dialog.form().m_sellNumberSpinBox->setValue(4);
    dialog.form().m_sellPushButton->click();
    QCOMPARE(m_f->contracts.size(), 1);
    const OrderDialogFixture::Contract contract = m_f->contracts.at(0);
    QCOMPARE(contract.prefix, QString("SL"));
    QCOMPARE(contract.smId, 5);
    QCOMPARE(contract.info.code, QString("AG01"));
    QCOMPARE(contract.info.mpname, QString("白银"));
    QCOMPARE(contract.info.isBuy, 0);
    QCOMPARE(contract.info.number, 4);
    QCOMPARE(contract.info.price, 100.05);
    QCOMPARE(contract.info.pack, QString("盒"));
    QCOMPARE(contract.info.daysText, QString("7"));
    QCOMPARE(contract.info.merpName, QString("银条"));
    // Sell fee: 0.5 per thousand of 4 x 100.05.
    QCOMPARE(contract.info.dealCost, 4 * 100.05 * 0.5 / 1000);
    // The fee checked above comes to 4 x 100.05 = 400.2, times 0.5 / 1000 = 0.2001. QCOMPARE
    // allows doubles a small relative difference, so the order of the multiplications does not
    // matter.
    QCOMPARE(contract.info.weight, 0.004);
}

void tst_OrderDialogs::runnerOpensTheDialogAsked()
{
    // The runner fills the dialog in the close opener's order: a T+5 close
    // of a bought position for 3.
    KelvoTrade_Windows::OrderDialog asked;
    asked.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
    asked.style = 0;
    asked.code = "AG01";
    asked.name = "白银";
    asked.orderKind = 1;
    asked.maxNumber = 3;
    asked.positionId = 88;
    asked.buyPosition = 1;
    asked.address = 1;
    asked.t5Close = true;
    QString seen;
    // runOrderDialog() returns only after its modal dialog has ended, so whatever acts on the
    // dialog is queued beforehand and runs in the dialog's own event loop. This step reads the
    // form first and then presses sell.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QPeltClient_TradeWindow*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const OrderForm& form = dialog->form();
        // Gathers the state into one string, with the booleans printed as 1 or 0. "AG01 3 1 1"
        // means code AG01, quantity 3, buy button hidden, sell button in its close style.
        seen = QStringLiteral("%1 %2 %3 %4")
                   .arg(dialog->code())
                   .arg(form.m_sellNumberSpinBox->value())
                   .arg(form.m_buyPushButton->isHidden())
                   .arg(form.m_sellPushButton->styleSheet().contains("SellCaBtn5_n.png"));
        form.m_sellPushButton->click();
    });
    QTimer::singleShot(0, [this] {
        // Waits until the order has reached the server before answering. The success reply 1 then
        // closes the dialog and lets runOrderDialog() return.
        kelvoTestWaitFor([this] { return !m_f->orders().isEmpty(); });
        m_f->answer(1);
    });
    runOrderDialog(asked);
    QCOMPARE(seen, QString("AG01 3 1 1"));
    const QList<QJsonObject> sent = m_f->settledOrders();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("posid").toInt(), 88);
    QCOMPARE(sent.at(0).value("address").toInt(), 1);
    QCOMPARE(sent.at(0).value("doadverse").toInt(), 1);
}

QTEST_MAIN(tst_OrderDialogs)
#include "tst_OrderDialogs.moc"
