/*
 * Checks that windows sending trade requests cope with a link that is down. A data table picks a
 * window, open() builds it on a live session and finds its sending button, and the test presses
 * that button once with the link cut and once after it is back. Message, send and log counts are
 * taken just before the first press, so each check sees only what that press added. A second test
 * leaves the link up and has a batch close refused because the held position changed its code.
 */
#include "BatchCloseRow.h"
#include "KelvoTest_WaitFor.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_BankrollWindow.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_OrderWindow.h"
#include "QTradeHoldWindow.h"
#include "TradeNotSentText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

// Every trade action other than orders and takes while its request cannot
// go out (the session's senders are tabled in tst_TradeDispatcher): each
// window that sends tells the user at once, gives its controls back, logs
// no send, and sends when pressed again once the link stands.
class tst_TradeActionsUnsent : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void windowsTellAndRetry_data();
    void windowsTellAndRetry();
    void batchCloseRefusedUnderAnotherCode();
};

namespace {

// The values travel through the data table as int, which needs no metatype declaration, and are
// cast back with Window(window) in the test.
enum Window {
    Cancel,
    StopLoss,
    Delivery,
    BatchClose,
    RefreshHoldings,
    RefreshOrders,
    RefreshFunds,
};

// A window that sends, opened on a session, and the button that sends.
struct Opened
{
    // Set for the batch close and the three refresh views only; for the other windows it stays
    // null and cleanup() closes them. The QPointers turn null if the window is deleted on closing,
    // so the test can still ask about it.
    std::unique_ptr<QWidget> owned;
    QPointer<QWidget> window;
    QPointer<QPushButton> press;
};

CPositionsDTO heldBuy()
{
    CPositionsDTO p = HoldWindowFixture::position(7, 3);
    p.Isbuy = true;
    return p;
}

template <class View>
void openView(PositionActionsFixture& f, Opened& opened, const char* button)
{
    std::unique_ptr<View> view = f.window<View>();
    opened.press = view->template findChild<QPushButton*>(QLatin1String(button));
    view->show();
    // Taken before the move below, after which view is null.
    opened.window = view.get();
    opened.owned = std::move(view);
}

void open(PositionActionsFixture& f, Window window, Opened& opened)
{
    switch (window) {
    case Cancel: {
        auto* made = new QPeltClient_DeleteOrderWindow(nullptr);
        made->setOrderID(11);
        made->show();
        opened.window = made;
        opened.press = made->findChild<QPushButton*>("m_okPushButton");
        return;
    }
    case StopLoss: {
        auto* made = new QPeltClient_ChangePositionPrice("AG01", QStringLiteral("白银"), QStringLiteral("买"), 0);
        made->setPositionID(7);
        made->findChild<QLineEdit*>("m_lowePriceLineEdit")->setText("90");
        made->show();
        opened.window = made;
        opened.press = made->findChild<QPushButton*>("m_changePushButton");
        return;
    }
    case Delivery: {
        auto* made = new QPeltClient_MerpDeliverWindow("AG01", QStringLiteral("买"), 3, 7, 0);
        made->show();
        opened.window = made;
        opened.press = made->findChild<QPushButton*>("m_deliverPushButton");
        return;
    }
    case BatchClose: {
        // The holding and its price are in the shared globals before the window is built and given
        // its close. The priceMap entry must already hold an object, as it is dereferenced at
        // once.
        positionList = {heldBuy()};
        priceMap["AG01"]->levelsA[0].price = 99.5f;
        auto* made = new QPeltClient_BatCloseOutWindow;
        made->setCloseInfo("AG01", QStringLiteral("买"), 0);
        made->show();
        opened.owned.reset(made);
        opened.window = made;
        opened.press = made->findChild<QPushButton*>("Btn_AllEqOder");
        return;
    }
    case RefreshHoldings:
        openView<QTradeHoldWindow>(f, opened, "Btn_Refresh");
        return;
    case RefreshOrders:
        openView<QPeltClient_OrderWindow>(f, opened, "pushButton");
        return;
    case RefreshFunds:
        openView<QPeltClient_BankrollWindow>(f, opened, "m_serverPushButton");
        return;
    }
}

// The trade log's lines added: one says a request was not sent, none that
// one was.
bool logsNoSend(QString added)
{
    // 未发送 itself contains 发送, so the unsent wording is looked for first and then cut out. A log of
    // "未发送" alone passes; "未发送 已发送" leaves "已发送" and fails. The parameter is a copy because
    // remove() changes it.
    const bool unsent = added.contains(QStringLiteral("未发送"));
    return unsent && !added.remove(QStringLiteral("未发送")).contains(QStringLiteral("发送"));
}

} // namespace

// QtTest runs this after every row, also when a check has ended the row early, so a window left
// open by one row is not met by the next.
void tst_TradeActionsUnsent::cleanup()
{
    PositionActionsFixture::closeAll<QPeltClient_DeleteOrderWindow>();
    PositionActionsFixture::closeAll<QPeltClient_ChangePositionPrice>();
    PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>();
}

void tst_TradeActionsUnsent::windowsTellAndRetry_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("closesWhenAnswered");
    QTest::newRow("cancel confirmation") << int(Cancel) << "del_order"
                                         << QStringLiteral("撤单请求没有发出,请检查交易连接后重新撤单.") << true;
    QTest::newRow("stop-loss") << int(StopLoss) << "update_position"
                               << QStringLiteral("修改止损请求没有发出,请检查交易连接后重新修改.") << false;
    QTest::newRow("delivery") << int(Delivery) << "delivery"
                              << QStringLiteral("交割申请没有发出,请检查交易连接后重新申请.") << false;
    // A batch close goes out as add_order, the same command as a new order, so that is the command
    // counted.
    QTest::newRow("batch close") << int(BatchClose) << "add_order" << tradeNotSentText(TradeAction::BatchClose) << false;
    const QString refresh = QStringLiteral("刷新请求没有发出,请检查交易连接后重新刷新.");
    QTest::newRow("holdings refresh") << int(RefreshHoldings) << "load_userinfo" << refresh << false;
    QTest::newRow("pending orders refresh") << int(RefreshOrders) << "load_userinfo" << refresh << false;
    QTest::newRow("funds refresh") << int(RefreshFunds) << "load_userinfo" << refresh << false;
}

void tst_TradeActionsUnsent::windowsTellAndRetry()
{
    QFETCH(int, window);
    QFETCH(QString, bc);
    QFETCH(QString, told);
    QFETCH(bool, closesWhenAnswered);
    PositionActionsFixture f;
    QVERIFY(f.start());
    Opened opened;
    open(f, Window(window), opened);
    // findChild() gives null when no button has that name; the row stops here instead of clicking
    // on null.
    QVERIFY(opened.window && opened.press);

    QVERIFY(f.cutLink());
    // The window was opened while the link stood, so whatever opening it sent or showed is already
    // in these counts.
    const int shown = f.messages().size();
    const int sent = f.sentCount(bc);
    const QString log = TradeSessionFixture::tradeLog();
    QTest::mouseClick(opened.press, Qt::LeftButton);
    // Told at once; the window stays with its button for another try.
    QCOMPARE(f.messages().mid(shown), QStringList{told});
    QVERIFY(opened.window && opened.window->isVisible());
    QVERIFY(opened.press->isEnabled());
    if (Window(window) == BatchClose)
        QCOMPARE(batchCloseRow(opened.window), QStringLiteral("没有发出 / ticked"));
    const QString added = TradeSessionFixture::tradeLog().mid(log.size());
    QVERIFY2(logsNoSend(added), qPrintable(added));

    // Nothing went out meanwhile (but the account load of the new login);
    // the link back, the same press sends.
    QVERIFY(f.linkBack());
    // Counted afresh because the new login sends load_userinfo by itself. If sent was 1, a refresh
    // row reads 2 here and must reach 3 after the press; a cancel row stays at sent until then.
    const int afterRelogin = f.sentCount(bc);
    QCOMPARE(afterRelogin, sent + (bc == QLatin1String("load_userinfo") ? 1 : 0));
    // The answer is set before the press that asks for it. Order 11 is the one open() gave the
    // cancel window.
    if (closesWhenAnswered)
        f.server.setAnswer(bc, QJsonObject{{"result", 1}, {"orderid", 11}});
    QTest::mouseClick(opened.press, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return f.sentCount(bc) == afterRelogin + 1; }, kKelvoTestPatienceMs));
    if (closesWhenAnswered)
        QVERIFY(QTest::qWaitFor([&] { return !opened.window || !opened.window->isVisible(); }, kKelvoTestPatienceMs));
    if (Window(window) == BatchClose)
        QCOMPARE(batchCloseRow(opened.window), QStringLiteral("正在平仓... / held"));
    // Counted over both presses: the one that went out must not show the message again.
    QCOMPARE(f.messages().mid(shown).count(told), 1);
}

void tst_TradeActionsUnsent::batchCloseRefusedUnderAnotherCode()
{
    // The session refuses a close whose position now holds another code:
    // the row says so and is sent by the next press once the codes agree.
    PositionActionsFixture f;
    QVERIFY(f.start());
    Opened opened;
    open(f, BatchClose, opened);
    // Changed after the window took its close for AG01, so the row and the holding disagree only
    // at the moment of the press.
    positionList[0].mmcode = QStringLiteral("CU02");
    const int sent = f.sentCount("add_order");
    QTest::mouseClick(opened.press, Qt::LeftButton);
    // Told why: the link is fine, the holdings moved.
    QCOMPARE(f.messages(), QStringList{"平仓没有发出:该持仓单已不是此商品,请刷新持仓后重新平仓."});
    QCOMPARE(batchCloseRow(opened.window), QStringLiteral("没有发出 / ticked"));
    positionList[0].mmcode = QStringLiteral("AG01");
    QTest::mouseClick(opened.press, Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "add_order", sent + 1));
    QCOMPARE(batchCloseRow(opened.window), QStringLiteral("正在平仓... / held"));
}

QTEST_MAIN(tst_TradeActionsUnsent)
#include "tst_TradeActionsUnsent.moc"
