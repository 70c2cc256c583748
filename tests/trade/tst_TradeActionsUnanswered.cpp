#include "BatchCloseRow.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_TradeWindow.h"
#include "TradeAnswerWait.h"
#include "TradeRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <tuple>

// Every trade sender whose request goes out on a standing link and whose
// answer the server swallows: the controls say it waits; when the wait
// runs out the user is told once what may have happened, the account is
// asked for again and the controls come back to send again; the answer
// that comes after all is still shown.
class tst_TradeActionsUnanswered : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toldOnceThenLateAnswerShown_data();
    void toldOnceThenLateAnswerShown();
    void laterProcedureKeepsItsButtons();
    void linkDropTellsEachRequestOnce_data();
    void linkDropTellsEachRequestOnce();

private:
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

enum Sender {
    Order,
    ClassicOrder,
    ClosePosition,
    Take,
    Cancel,
    StopLoss,
    Delivery,
    BatchClose,
};

// A window that sends, and how the case drives and reads it.
struct Opened
{
    std::unique_ptr<QWidget> owned;
    QPointer<QWidget> window;
    std::function<void()> press;
    // True while the window's controls show the request awaited.
    std::function<bool()> waitingShown;
    // True once the controls let the user send again.
    std::function<bool()> sendable;
};

QJsonObject listing(int id, double price, double open)
{
    return QJsonObject{{"id", id},          {"ip", "1.1.1.1"}, {"mmcode", "AG01"}, {"number", open + 1},
                       {"oddnumber", open}, {"price", price},  {"commodity", 5},   {"username", "u1"}};
}

template <class Dialog>
void orderButtons(Opened& opened, Dialog* dialog, QPushButton* press)
{
    opened.window = dialog;
    opened.owned.reset(dialog);
    opened.press = [press] { press->click(); };
    opened.waitingShown = [press] { return !press->isEnabled(); };
    opened.sendable = [press] { return press->isEnabled(); };
}

void open(OrderDialogFixture& f, Sender sender, Opened& opened)
{
    switch (sender) {
    case Order: {
        auto* dialog = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(0);
        dialog->show();
        dialog->form().m_buyPriceDoubleSpinBox->setValue(100.03);
        orderButtons(opened, dialog, dialog->form().m_buyPushButton);
        return;
    }
    case ClassicOrder: {
        auto* dialog = new KelvoTradeWindow;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3);
        dialog->setOrderKind(0);
        dialog->show();
        orderButtons(opened, dialog, dialog->form().m_buyPushButton);
        return;
    }
    case ClosePosition: {
        auto* dialog = new QPeltClient_PingCanWindow(nullptr);
        dialog->addressValue = 0;
        dialog->positionIsBuy = 1;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(1);
        dialog->setMaxNumber(5);
        dialog->positionId = 4321;
        dialog->show();
        orderButtons(opened, dialog, dialog->form().mOK);
        return;
    }
    case Take: {
        // The classic dialog's listing table takes at once; its take
        // button comes back with the table's next fill.
        auto* dialog = new KelvoTradeWindow;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3);
        dialog->setOrderKind(0);
        dialog->show();
        QTableWidget* sells = dialog->listings()->sellTable();
        KelvoTest_SignalWaiter replies(f.f.session(), &QKelvoTrade::signal_OrderSelectInfoResponse);
        f.f.server.push(0, "select_dorder_sell", QJsonObject{{"orderlist", QJsonArray{listing(5, 100.06, 3)}}});
        replies.wait(1);
        QPushButton* buy = dialog->form().m_buyPushButton;
        const auto take = [sells] { return qobject_cast<QPushButton*>(sells->cellWidget(0, 5)); };
        opened.window = dialog;
        opened.owned.reset(dialog);
        opened.press = [take] {
            if (QPushButton* button = take())
                button->click();
        };
        opened.waitingShown = [buy] { return !buy->isEnabled(); };
        opened.sendable = [&f, buy, take] {
            // What the table's own refresh brings.
            KelvoTest_SignalWaiter refill(f.f.session(), &QKelvoTrade::signal_OrderSelectInfoResponse);
            f.f.server.push(0, "select_dorder_sell", QJsonObject{{"orderlist", QJsonArray{listing(5, 100.06, 3)}}});
            return refill.wait(1) && buy->isEnabled() && take() && take()->isEnabled();
        };
        return;
    }
    case Cancel: {
        auto* made = new QPeltClient_DeleteOrderWindow(nullptr);
        made->setOrderID(11);
        made->show();
        QPushButton* ok = made->findChild<QPushButton*>("m_okPushButton");
        opened.window = made;
        opened.press = [ok] { QTest::mouseClick(ok, Qt::LeftButton); };
        opened.waitingShown = [ok] { return !ok->isEnabled(); };
        opened.sendable = [ok] { return ok->isEnabled(); };
        return;
    }
    case StopLoss: {
        auto* made = new QPeltClient_ChangePositionPrice("AG01", QStringLiteral("白银"), QStringLiteral("买"), 0);
        made->setPositionID(7);
        made->findChild<QLineEdit*>("m_lowePriceLineEdit")->setText("90");
        made->show();
        QPushButton* change = made->findChild<QPushButton*>("m_changePushButton");
        opened.window = made;
        opened.press = [change] { QTest::mouseClick(change, Qt::LeftButton); };
        opened.waitingShown = [change] { return !change->isEnabled(); };
        opened.sendable = [change] { return change->isEnabled(); };
        return;
    }
    case Delivery: {
        auto* made = new QPeltClient_MerpDeliverWindow("AG01", QStringLiteral("买"), 3, 7, 0);
        made->show();
        QPushButton* deliver = made->findChild<QPushButton*>("m_deliverPushButton");
        opened.window = made;
        opened.press = [deliver] { QTest::mouseClick(deliver, Qt::LeftButton); };
        opened.waitingShown = [deliver] { return !deliver->isEnabled(); };
        opened.sendable = [deliver] { return deliver->isEnabled(); };
        return;
    }
    case BatchClose: {
        positionList = {OrderDialogFixture::held(7)};
        // The account asked for again still holds it: the row may go again.
        f.f.server.setAnswer(
            "load_userinfo",
            QJsonObject{{"user", TradeSessionFixture::kUid},
                        {"positionlist",
                         QJsonArray{QJsonObject{
                             {"id", 7}, {"Isbuy", true}, {"mmcode", "AG01"}, {"price", 100}, {"number", 3}}}}});
        auto* made = new QPeltClient_BatCloseOutWindow;
        made->setCloseInfo("AG01", QStringLiteral("买"), 0);
        made->show();
        QPushButton* all = made->findChild<QPushButton*>("Btn_AllEqOder");
        opened.window = made;
        opened.owned.reset(made);
        opened.press = [all] { QTest::mouseClick(all, Qt::LeftButton); };
        opened.waitingShown = [made] { return batchCloseRow(made) == QStringLiteral("正在平仓... / held"); };
        opened.sendable = [made] { return batchCloseRow(made) == QStringLiteral("没有回应 / ticked"); };
        return;
    }
    }
}

// Who told the user that a request's answer did not come.
enum Told {
    NotTold,
    ToldByWindow,
    ToldBySession,
};

// The running timer that bounds the wait for the answer of window's
// request; null when none runs.
QTimer* answerTimer(QObject* window)
{
    for (QTimer* timer : window->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == 20000)
            return timer;
    }
    return nullptr;
}

} // namespace

void tst_TradeActionsUnanswered::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    CompanyName = "kv";
}

void tst_TradeActionsUnanswered::cleanup()
{
    PositionActionsFixture::closeAll<QPeltClient_DeleteOrderWindow>();
    PositionActionsFixture::closeAll<QPeltClient_ChangePositionPrice>();
    PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>();
    m_f.reset();
}

void tst_TradeActionsUnanswered::toldOnceThenLateAnswerShown_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QJsonObject>("late");
    // What the late answer shows: a message, or for the batch close-out
    // its row.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("closesOnLate");

    const QString order
        = QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    const QJsonObject refused{{"result", 20}};
    QTest::newRow("order dialog") << int(Order) << "add_order" << order << refused
                                  << QStringLiteral("超出商品价格限制范围") << false;
    QTest::newRow("classic order dialog") << int(ClassicOrder) << "add_order" << order << refused
                                          << QStringLiteral("超出商品价格限制范围") << false;
    QTest::newRow("close-position dialog") << int(ClosePosition) << "add_order" << order << refused
                                           << QStringLiteral("超出商品价格限制范围") << false;
    QTest::newRow("take of a listing")
        << int(Take) << "add_order"
        << QStringLiteral("没有收到服务器回应,摘牌可能已经成交.已重新查询委托和持仓,请查看后再决定是否重新摘牌.")
        << QJsonObject{{"result", 23}} << QStringLiteral("摘牌不成功，指定挂牌已经成交") << false;
    QTest::newRow("cancel")
        << int(Cancel) << "del_order"
        << QStringLiteral(
               "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单.")
        << QJsonObject{{"result", 1}, {"orderid", 11}} << QStringLiteral("撤单成功") << true;
    QTest::newRow("stop-loss")
        << int(StopLoss) << "update_position"
        << QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改.")
        << QJsonObject{{"result", 0}} << QStringLiteral("修改止损止盈成功!") << true;
    QTest::newRow("delivery") << int(Delivery) << "delivery"
                              << QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.")
                              << QJsonObject{{"result", 0}} << QStringLiteral("交割成功") << true;
    QTest::newRow("batch close")
        << int(BatchClose) << "add_order"
        << QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.")
        << QJsonObject{{"result", 1}, {"clidoid", "7"}} << QStringLiteral("下单成功 / held") << false;
}

void tst_TradeActionsUnanswered::toldOnceThenLateAnswerShown()
{
    QFETCH(int, sender);
    QFETCH(QString, bc);
    QFETCH(QString, told);
    QFETCH(QJsonObject, late);
    QFETCH(QString, shown);
    QFETCH(bool, closesOnLate);
    OrderDialogFixture& f = *m_f;
    Opened opened;
    open(f, Sender(sender), opened);
    QVERIFY(opened.window && opened.press);
    f.messages.clear();
    // One connection answers in order: the account asked for when the wait
    // runs out comes after the late answer.
    f.f.server.clearAnswer("load_userinfo");

    const int sent = f.f.server.count(0, bc);
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, bc, sent + 1));
    // The request went out: the window waits, saying so.
    QVERIFY(opened.window && opened.window->isVisible());
    QVERIFY(opened.waitingShown());
    QVERIFY(f.messages.texts().isEmpty());

    // The answer never comes: the wait runs out, once.
    QTimer* timer = answerTimer(opened.window);
    QVERIFY(timer);
    const int loads = f.f.server.count(0, "load_userinfo");
    timer->start(0);
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), QStringList{told});
    QVERIFY(!answerTimer(opened.window));
    // The account is asked for again; the controls come back (a batch row
    // waits for the account).
    QVERIFY(f.f.server.waitForCommand(0, "load_userinfo", loads + 1));
    QVERIFY(opened.window && opened.window->isVisible());
    if (Sender(sender) == BatchClose)
        QCOMPARE(batchCloseRow(opened.window), QStringLiteral("没有回应 / held"));
    else
        QVERIFY(opened.sendable());
    timer->setInterval(20000);

    // The answer comes after all, then the account: it is shown, naming
    // the request.
    f.f.server.push(0, bc, late);
    f.f.server.push(0, "load_userinfo", TradeSessionFixture::userInfo());
    if (Sender(sender) == BatchClose)
        QVERIFY(kelvoTestWaitFor([&] { return batchCloseRow(opened.window) == shown; }, kKelvoTestPatienceMs));
    else
        QVERIFY(kelvoTestWaitFor(
            [&] { return f.messages.texts().size() > 1 && f.messages.texts().last().endsWith("：" + shown); },
            kKelvoTestPatienceMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(!opened.window || !opened.window->isVisible(), closesOnLate);
    QCOMPARE(f.messages.texts().count(told), 1);

    // A window still open sends again at the next press.
    if (!closesOnLate && Sender(sender) != BatchClose) {
        QVERIFY(opened.sendable());
        const int again = f.f.server.count(0, bc);
        opened.press();
        QVERIFY(f.f.server.waitForCommand(0, bc, again + 1));
        QVERIFY(opened.waitingShown());
    }
}

void tst_TradeActionsUnanswered::laterProcedureKeepsItsButtons()
{
    // An order that got no answer leaves nothing running that could give
    // the buttons back in the middle of the next order's delay.
    OrderDialogFixture& f = *m_f;
    Opened opened;
    open(f, Order, opened);
    auto* dialog = qobject_cast<QPeltClient_TradeWindow*>(opened.window.data());
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, "add_order", 1));
    QTimer* timer = answerTimer(dialog);
    QVERIFY(timer);
    timer->setInterval(30);
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QVERIFY(opened.sendable());

    f.f.session()->orderDelay = 50; // 5 s
    opened.press();
    QVERIFY(dialog->procedure()->waiting());
    QVERIFY(opened.waitingShown());
    // Longer than the first wait's bound: nothing comes back meanwhile.
    QTest::qWait(200);
    QCOMPARE(f.messages.texts().size(), 1);
    QVERIFY(opened.waitingShown());
    QVERIFY(dialog->procedure()->waiting());
}

void tst_TradeActionsUnanswered::linkDropTellsEachRequestOnce_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QJsonObject>("late");
    // Who told the user that no answer came before the link dropped.
    QTest::addColumn<int>("toldFirst");

    const QList<std::tuple<const char*, Sender, QString, QJsonObject>> senders{
        {"order dialog", Order, "add_order", QJsonObject{{"result", 20}}},
        {"classic order dialog", ClassicOrder, "add_order", QJsonObject{{"result", 20}}},
        {"close-position dialog", ClosePosition, "add_order", QJsonObject{{"result", 20}, {"clidoid", "4321"}}},
        {"take of a listing", Take, "add_order", QJsonObject{{"result", 23}}},
        {"cancel", Cancel, "del_order", QJsonObject{{"result", 1}, {"orderid", 11}}},
        {"stop-loss", StopLoss, "update_position", QJsonObject{{"result", 0}, {"clidoid", "7"}}},
        {"delivery", Delivery, "delivery", QJsonObject{{"result", 0}}},
        {"batch close", BatchClose, "add_order", QJsonObject{{"result", 1}, {"clidoid", "7"}}},
    };
    for (const auto& [name, sender, bc, late] : senders) {
        QTest::addRow("%s: the link drops while it waits", name) << int(sender) << bc << late << int(NotTold);
        QTest::addRow("%s: its window told no answer, then the link drops", name)
            << int(sender) << bc << late << int(ToldByWindow);
        QTest::addRow("%s: closed, the session told no answer, then the link drops", name)
            << int(sender) << bc << late << int(ToldBySession);
    }
}

void tst_TradeActionsUnanswered::linkDropTellsEachRequestOnce()
{
    // A request is told lost once: by its window's wait running out or by
    // its connection's end, whichever comes first; an answer of it that
    // the next connection brings answers nothing there.
    QFETCH(int, sender);
    QFETCH(QString, bc);
    QFETCH(QJsonObject, late);
    QFETCH(int, toldFirst);
    OrderDialogFixture& f = *m_f;
    Opened opened;
    open(f, Sender(sender), opened);
    QVERIFY(opened.window && opened.press);
    f.messages.clear();
    f.f.server.clearAnswer("load_userinfo");

    const quint64 ticket = f.f.session()->nextTicket();
    const int sent = f.f.server.count(0, bc);
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, bc, sent + 1));
    const QPointer<TradeRequest> request = f.f.session()->awaitedRequest(ticket);
    QVERIFY(request && request->kind() != TradeRequest::Kind::AccountLoad);
    if (toldFirst == ToldByWindow) {
        QTimer* timer = answerTimer(opened.window);
        QVERIFY(timer);
        timer->start(0);
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        timer->setInterval(20000);
    } else if (toldFirst == ToldBySession) {
        opened.window->close();
        f.f.session()->setAnswerBoundMs(0);
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        f.f.session()->setAnswerBoundMs(TradeAnswerWait::defaultBoundMs());
    }
    if (toldFirst != NotTold) {
        QCOMPARE(f.messages.texts().size(), 1);
        QVERIFY(!f.messages.texts().first().contains(QStringLiteral("断开重连")));
    }

    QVERIFY(f.f.cutLink());
    QVERIFY(kelvoTestWaitFor([&] { return !f.f.session()->awaitedRequest(ticket); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts().size(), 1);
    QCOMPARE(f.messages.texts().first().contains(QStringLiteral("断开重连")), toldFirst == NotTold);

    // The next connection brings the old answer: it answers nothing.
    QVERIFY(f.f.linkBack());
    const int connection = f.f.server.server().connectionCount() - 1;
    const int loads = f.f.server.count(connection, "load_userinfo");
    f.f.server.push(connection, bc, late);
    QVERIFY(f.f.server.waitForCommand(connection, "load_userinfo", loads + 1));
    QCOMPARE(f.messages.texts().size(), 1);
}

QTEST_MAIN(tst_TradeActionsUnanswered)
#include "tst_TradeActionsUnanswered.moc"
