#include "BatchCloseRow.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "PositionActionsFixture.h"
#include "PressWithShortBound.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_TradeWindow.h"
#include "RequestClockHold.h"
#include "TradeAnswerWait.h"
#include "TradeRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <tuple>

// Every trade sender whose request goes out on a standing link and whose
// answer the server swallows: the controls say it waits; when its deadline
// passes the user is told once what may have happened, the connection is
// renewed (its login reads the account again) and the controls come back
// to send again; the answer that comes after all names nothing.
class tst_TradeActionsUnanswered : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toldOnceAndTheConnectionRenewed_data();
    void toldOnceAndTheConnectionRenewed();
    void laterProcedureKeepsItsButtons();
    void linkDropTellsEachRequestOnce_data();
    void linkDropTellsEachRequestOnce();
    // Requests of every kind sent together on the real 20 s: each told at
    // its own deadline, to the 50 ms, by the session's one clock.
    void deadlinesKeptToTheirSend();
    // A new login while a request waits: what the old connection lost is
    // told without holding the login, which is answered.
    void reloginWithARequestWaiting();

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
            const int standing = f.f.server.server().connectionCount() - 1;
            f.f.server.push(standing, "select_dorder_sell",
                            QJsonObject{{"orderlist", QJsonArray{listing(5, 100.06, 3)}}});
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

// The request window waits for; null when it waits for none.
TradeRequest* waitedFor(QObject* window)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    const auto* wait = window ? window->findChild<TradeAnswerWait*>() : nullptr;
    const QList<TradeRequest*> watched = session && wait ? session->requestsWatchedBy(wait) : QList<TradeRequest*>();
    return watched.value(0);
}

// A time short enough for a table of cases; the real one is kept in
// deadlinesKeptToTheirSend.
constexpr int kShortBoundMs = 300;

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

void tst_TradeActionsUnanswered::toldOnceAndTheConnectionRenewed_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QJsonObject>("late");

    const QString order
        = QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    const QJsonObject refused{{"result", 20}};
    QTest::newRow("order dialog") << int(Order) << "add_order" << order << refused;
    QTest::newRow("classic order dialog") << int(ClassicOrder) << "add_order" << order << refused;
    QTest::newRow("close-position dialog")
        << int(ClosePosition) << "add_order"
        << QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.") << refused;
    QTest::newRow("take of a listing")
        << int(Take) << "add_order"
        << QStringLiteral("没有收到服务器回应,摘牌可能已经成交.已重新查询委托和持仓,请查看后再决定是否重新摘牌.")
        << QJsonObject{{"result", 23}};
    QTest::newRow("cancel")
        << int(Cancel) << "del_order"
        << QStringLiteral(
               "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单.")
        << QJsonObject{{"result", 1}, {"orderid", 11}};
    QTest::newRow("stop-loss")
        << int(StopLoss) << "update_position"
        << QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改.")
        << QJsonObject{{"result", 0}};
    QTest::newRow("delivery") << int(Delivery) << "delivery"
                              << QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.")
                              << QJsonObject{{"result", 0}};
    QTest::newRow("batch close")
        << int(BatchClose) << "add_order"
        << QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.")
        << QJsonObject{{"result", 1}, {"clidoid", "7"}};
}

void tst_TradeActionsUnanswered::toldOnceAndTheConnectionRenewed()
{
    QFETCH(int, sender);
    QFETCH(QString, bc);
    QFETCH(QString, told);
    QFETCH(QJsonObject, late);
    OrderDialogFixture& f = *m_f;
    Opened opened;
    open(f, Sender(sender), opened);
    QVERIFY(opened.window && opened.press);
    f.messages.clear();
    f.f.session()->setAnswerBoundMs(kShortBoundMs);

    const int sent = f.f.server.count(0, bc);
    auto hold = std::make_unique<RequestClockHold>();
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, bc, sent + 1));
    // Its deadline was set as it went; the next login's account load gets
    // the whole bound.
    f.f.session()->setAnswerBoundMs(TradeAnswerWait::defaultBoundMs());
    // The request went out: the window waits, saying so.
    QVERIFY(opened.window && opened.window->isVisible());
    QVERIFY(opened.waitingShown());
    const QPointer<TradeRequest> request = waitedFor(opened.window);
    QVERIFY(request);
    QSignalSpy unanswered(request, &TradeRequest::unanswered);
    QSignalSpy lost(request, &TradeRequest::lost);
    hold.reset();

    // The answer never comes: at its deadline the user is told, once, over
    // its window, and its connection is renewed; the next login reads the
    // account again.
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), QStringList{told});
    QCOMPARE(unanswered.count(), 1);
    QCOMPARE(lost.count(), 0);
    QVERIFY(f.f.server.waitForCommand(1, "load_userinfo"));
    // The new login brought its own merchandise and order delay.
    OrderDialogFixture::setTradeData();
    f.f.session()->orderDelay = 0;
    QVERIFY(opened.window && opened.window->isVisible());
    if (Sender(sender) == BatchClose)
        QVERIFY(kelvoTestWaitFor([&] { return batchCloseRow(opened.window) == QStringLiteral("没有回应 / ticked"); },
                                 kKelvoTestPatienceMs));
    else
        QVERIFY(opened.sendable());

    // The answer comes after all, on the new connection: it names nothing,
    // and the window takes nothing from it.
    f.f.server.push(1, bc, late);
    QVERIFY(kelvoTestWaitFor([&] { return f.f.tradeLog().contains("-->>---回应没有对应的请求,不显示<<---"); },
                             kKelvoTestPatienceMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(opened.window && opened.window->isVisible());
    QCOMPARE(f.messages.texts(), QStringList{told});

    // The window sends again at the next press, on the new connection.
    if (Sender(sender) != BatchClose) {
        QVERIFY(opened.sendable());
        const int again = f.f.server.count(1, bc);
        opened.press();
        QVERIFY(f.f.server.waitForCommand(1, bc, again + 1));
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
    pressWithShortBound(f.f.session(), 30, opened.press);
    QVERIFY(f.f.server.waitForCommand(0, "add_order", 1));
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QVERIFY(opened.sendable());
    QVERIFY(f.f.server.waitForCommand(1, "load_userinfo"));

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
    // A request is told lost once: at its deadline (which ends its
    // connection) or by its connection's end, whichever comes first; an
    // answer of it that the next connection brings answers nothing there.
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

    if (toldFirst != NotTold)
        f.f.session()->setAnswerBoundMs(kShortBoundMs);
    const int sent = f.f.server.count(0, bc);
    auto hold = std::make_unique<RequestClockHold>();
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, bc, sent + 1));
    // Its deadline was set as it went; the next login's account load, which
    // the server leaves unanswered, gets the whole bound.
    f.f.session()->setAnswerBoundMs(TradeAnswerWait::defaultBoundMs());
    const QPointer<TradeRequest> request = waitedFor(opened.window);
    QVERIFY(request && request->kind() != TradeRequest::Kind::AccountLoad);
    if (toldFirst == ToldBySession)
        opened.window->close();
    hold.reset();
    if (toldFirst != NotTold) {
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        QCOMPARE(f.messages.texts().size(), 1);
        QVERIFY(!f.messages.texts().first().contains(QStringLiteral("断开重连")));
        // Named when its window no longer shows it.
        QCOMPARE(f.messages.texts().first().contains(QStringLiteral("：")), toldFirst == ToldBySession);
        QVERIFY(f.f.server.waitForCommand(1, "load_userinfo"));
    }

    QVERIFY(f.f.cutLink());
    QVERIFY(kelvoTestWaitFor([&] { return !request; }, kKelvoTestPatienceMs));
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

void tst_TradeActionsUnanswered::deadlinesKeptToTheirSend()
{
    OrderDialogFixture& f = *m_f;
    QKelvoTrade* session = f.f.session();
    f.f.server.clearAnswer("load_userinfo");
    QVERIFY(kelvoTestWaitFor([&] { return !session->requestClock()->isActive(); }, kKelvoTestPatienceMs));
    QCOMPARE(session->answerBoundMs(), 20000);
    f.messages.clear();
    positionList = {OrderDialogFixture::held(7)};
    // Every kind at once, in one turn of the event loop.
    const QList<std::function<TradeRequest*()>> senders{
        [&] { return session->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 0, 0, 0, 0, -1, 5, "x"); },
        [&] { return session->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 2, 0, 0, 0, 5, 5, "x"); },
        [&] { return session->slot_addOrder("AG01", 0, 3, 100.5, 1, 7, 0, 0, 1, 0, 0, 0, -1, 5, "x"); },
        [&] { return session->slot_deleteOrder(0); },
        [&] { return session->slot_deleteOrder(11); },
        [&] { return session->slot_changePositionPrice(7, 90, 0); },
        [&] { return session->slot_deliver("AG01", 1, 3, 7); },
        [&] { return session->slot_loadUserInfo(); },
    };
    QList<QPointer<TradeRequest>> requests;
    QList<qint64> sentAt;
    QList<qint64> endedAt;
    QList<qint64> readyAtEnd;
    QList<int> looksPastDeadline;
    QList<int> unanswered;
    for (const auto& send : senders) {
        TradeRequest* request = send();
        QVERIFY(request);
        const int index = requests.size();
        requests.append(request);
        sentAt.append(request->sentAt());
        endedAt.append(-1);
        readyAtEnd.append(0);
        looksPastDeadline.append(0);
        connect(request, &TradeRequest::unanswered, this, [&, index] {
            endedAt[index] = QKelvoTrade::steadyMsecs();
            readyAtEnd[index] = KelvoTest_GuiProbe::readyNs();
            unanswered.append(index);
        });
        connect(request, &TradeRequest::lost, this, [&, index] {
            endedAt[index] = QKelvoTrade::steadyMsecs();
            readyAtEnd[index] = KelvoTest_GuiProbe::readyNs();
        });
    }
    // A busy machine may wake the GUI thread late for a deadline: the time
    // it then stood ready for a processor without one is the machine's, and
    // is taken from how late a request was told. The thread's time ready is
    // read last while the first deadline is still to come.
    qint64 readyBeforeDeadline = KelvoTest_GuiProbe::readyNs();
    // That time also takes in the thread's standing ready at the wait's own
    // ticks after the deadline, which kept no telling back; so a look that
    // finds a request still waiting a tick past its deadline is a turn of
    // the thread that did not tell it. The machine may hold the thread once
    // between the event loop's last turn before the deadline and such a
    // look, and the next turn tells the request: a second look is a
    // deadline kept late.
    QVERIFY(kelvoTestWaitFor(
        [&] {
            const qint64 now = QKelvoTrade::steadyMsecs();
            if (now < sentAt.at(0) + 20000)
                readyBeforeDeadline = KelvoTest_GuiProbe::readyNs();
            for (int i = 0; i < senders.size(); ++i) {
                if (endedAt.at(i) < 0 && now >= sentAt.at(i) + 20010)
                    ++looksPastDeadline[i];
            }
            return !endedAt.contains(-1);
        },
        25000 + kKelvoTestPatienceMs));
    // The first sent is told at its own deadline, and so is every other
    // whose deadline had come; the rest went with its connection then.
    QVERIFY(unanswered.contains(0));
    for (int i = 0; i < senders.size(); ++i) {
        const qint64 waited = endedAt.at(i) - sentAt.at(i);
        const qint64 lateByTheMachine = (readyAtEnd.at(i) - readyBeforeDeadline) / 1000000;
        const QString figures = QString("request %1 %2 after %3 ms, %4 ms ready, %5 looks past its deadline")
                                    .arg(i)
                                    .arg(unanswered.contains(i) ? "told" : "lost")
                                    .arg(waited)
                                    .arg(lateByTheMachine)
                                    .arg(looksPastDeadline.at(i));
        QVERIFY2(looksPastDeadline.at(i) <= 1, qPrintable(figures));
        if (unanswered.contains(i))
            QVERIFY2(waited >= 20000 && waited <= 20050 + lateByTheMachine, qPrintable(figures));
        else
            QVERIFY2(endedAt.at(i) >= sentAt.at(0) + 20000 && endedAt.at(i) <= sentAt.at(0) + 20050 + lateByTheMachine,
                     qPrintable(figures));
    }
    QVERIFY(f.f.server.waitForCommand(1, "load_userinfo"));
}

void tst_TradeActionsUnanswered::reloginWithARequestWaiting()
{
    OrderDialogFixture& f = *m_f;
    Opened opened;
    open(f, Order, opened);
    f.messages.clear();
    opened.press();
    QVERIFY(f.f.server.waitForCommand(0, "add_order"));
    const QPointer<TradeRequest> request = waitedFor(opened.window);
    QVERIFY(request);
    // Its dialog closed; the user logs in anew, which drops the link first.
    opened.owned.reset();
    QSignalSpy lost(request, &TradeRequest::lost);
    f.f.root->sendCommand(CmdCancelLogin, QVariant());
    const QList<QVariantList> answers = f.f.login();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).value(0).toInt(), 0);
    QCOMPARE(answers.at(0).value(1).toString(), QStringLiteral("登录成功"));
    QCOMPARE(lost.count(), 1);
    // Nothing went to the host's box, which would hold the login; the
    // loss is told in a box that holds nothing.
    QCOMPARE(f.messages.texts(), QStringList());
    QMessageBox* told = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            told = box;
    }
    QVERIFY(told);
    QCOMPARE(told->windowModality(), Qt::NonModal);
    QCOMPARE(told->text(),
             QStringLiteral("白银 买入1 价格100.03：") + tradeConnectionRenewedText(TradeAction::Order));
    delete told;
}

QTEST_MAIN(tst_TradeActionsUnanswered)
#include "tst_TradeActionsUnanswered.moc"
