#include "BatchCloseRow.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "KelvoTrade_OrderEntryDialog.h"
#include "OrderDialogFixture.h"
#include "PositionActionsFixture.h"
#include "PressWithShortBound.h"
#include "QPeltClient_ChangePasswordWindow.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_OrderPutup.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_QuickTradeWindow.h"
#include "QPeltClient_TradeOrderSelectWidget.h"
#include "QPeltClient_TradeWindow.h"
#include "RequestClockHold.h"
#include "TradeAnswerWait.h"
#include "TradeRequest.h"

#include <QApplication>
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

// Each order form waits for the answer of its own request: an answer that
// comes after its dialog closed is shown as the answer of its own order
// (named), never taken by another dialog; a request unanswered by its
// deadline is told once and renews its connection, so its answer, should it
// come, answers nothing and is shown nowhere; an answer lost with its
// connection, or with a new login, is said once and leaves the dialog free;
// two dialogs that wait together get their own answers; a repeated answer
// speaks for nothing. One press never makes two orders.
// The windows that act on one order or position: the answer of a window
// that closed while it waited is shown as its own, naming it, and never
// ends another window's wait. A batch row shows closed once its answer
// says so, and an unanswered row is not sent again until the account shows
// its position held. The server holds every answer until the case
// releases it.
class tst_AnswerPairing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachDialogGetsItsOwnAnswer_data();
    void eachDialogGetsItsOwnAnswer();
    void closedWindowsAnswerEndsNoOtherWait_data();
    void closedWindowsAnswerEndsNoOtherWait();
    void batchRowHeldUntilTheAccountShowsIt_data();
    void batchRowHeldUntilTheAccountShowsIt();
    void repeatedAnswerSpeaksForNothing_data();
    void repeatedAnswerSpeaksForNothing();
    void answerEndsTheWaitBeforeItIsShown_data();
    void answerEndsTheWaitBeforeItIsShown();
    void lateAnswerLeavesTheNextPressAlone_data();
    void lateAnswerLeavesTheNextPressAlone();
    // A request the centre never answers on a live connection: told once at
    // its deadline, by its window or, with its window closed, by the
    // session naming it; its connection is renewed, and the next order gets
    // its own answer on the new one.
    void silentDropThenOrders_data();
    void silentDropThenOrders();
    // The answers of other requests (an account load an update push asked
    // for, a cancel) before the order's own, or the load never answered:
    // the order dialog waits on and shows its own answer; one press makes
    // one order.
    void answersOfOtherKindsFirst_data();
    void answersOfOtherKindsFirst();
    // An id already paired in one numbering answers a request of another.
    void idOfAnotherNumberingAnswers_data();
    void idOfAnotherNumberingAnswers();
    // An answer naming an order or a position nobody awaits, or naming it
    // unreadably, answers no window.
    void foreignIdAnswersNothing_data();
    void foreignIdAnswersNothing();
    // A second batch close-out shows the closes the first sent as waiting
    // and sends them not again; a close told unanswered it sends again,
    // once, on the renewed connection, and shows its own answer.
    void secondBatchWindowWaitsForTheFirstsCloses_data();
    void secondBatchWindowWaitsForTheFirstsCloses();
    // What the session and the waits say of a request goes over that
    // request's own window while it is shown, else over the main window.
    void requestBoxesGoOverTheirOwnWindow_data();
    void requestBoxesGoOverTheirOwnWindow();
    // An answer in time, while another window of its kind is the one in
    // use, is told over its own window.
    void inTimeAnswerGoesOverItsOwnWindow_data();
    void inTimeAnswerGoesOverItsOwnWindow();
    // A demo-account form tells its answer over itself.
    void formAnswerGoesOverTheForm();

private:
    std::unique_ptr<OrderDialogFixture> m_f;
};

namespace {

enum FormKind {
    OrderDialogForm,
    QuickForm,
    ClassicForm,
    CloseForm,
    TakeForm,
    // A take through the quantity window of the order dialog's listings.
    PutupTakeForm,
};

enum Scenario {
    // The first dialog's order gets no answer in time, which renews the
    // connection, and the dialog is closed; a second dialog orders on the
    // new connection; then both answers come, the first's on its ended
    // connection, then the second's.
    LateThenNext,
    // The first dialog's connection ends before its answer; the link comes
    // back and the same dialog orders again.
    LostThenRenewed,
    // The same with a new login in the middle.
    ReloginThenOrder,
    // Two dialogs wait together; the first is refused, the second placed.
    TwoTogether,
    // The same, the second answer coming first: a close's names its
    // position; the others name no order sent and answer the oldest.
    TwoReversed,
};

const QString kPlaced = QStringLiteral("下单成功");
const QString kRefused = QStringLiteral("用户余额不足");

struct Form
{
    std::unique_ptr<QDialog> dialog;
    // The button whose state shows the dialog waiting.
    QAbstractButton* button = nullptr;
    std::function<void()> press;
    // An answer of success in time says "下单成功" (a close is silent).
    bool successTold = true;
};

QJsonObject listing(int id, double price, double open)
{
    return QJsonObject{{"id", id},          {"ip", "1.1.1.1"}, {"mmcode", "AG01"}, {"number", open + 1},
                       {"oddnumber", open}, {"price", price},  {"commodity", 5},   {"username", "u1"}};
}

int currentConnection(OrderDialogFixture& f)
{
    return f.f.server.server().connectionCount() - 1;
}

// The classic dialog's listing tables take at once; each take needs the
// table filled again (its button comes back with the fill).
void fillListings(OrderDialogFixture& f)
{
    KelvoTest_SignalWaiter replies(f.f.session(), &QKelvoTrade::signal_OrderSelectInfoResponse);
    f.f.server.push(currentConnection(f), "select_dorder_sell",
                    QJsonObject{{"orderlist", QJsonArray{listing(5, 100.06, 3)}}});
    replies.wait(1);
}

Form open(OrderDialogFixture& f, FormKind kind, int index)
{
    Form form;
    switch (kind) {
    case OrderDialogForm: {
        auto* dialog = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(0);
        dialog->show();
        // Each dialog its own price, so their orders differ.
        dialog->form().m_buyPriceDoubleSpinBox->setValue(index == 0 ? 100.01 : 100.02);
        form.button = dialog->form().m_buyPushButton;
        form.dialog.reset(dialog);
        break;
    }
    case QuickForm: {
        auto* dialog = new QPeltClient_QuickTradeWindow(nullptr);
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        // Its variety, as the opener gives it.
        dialog->setSmId(5);
        dialog->show();
        form.button = dialog->form().mBtnBuy;
        form.dialog.reset(dialog);
        break;
    }
    case ClassicForm: {
        auto* dialog = new KelvoTradeWindow;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3);
        dialog->setOrderKind(0);
        dialog->show();
        form.button = dialog->form().m_buyPushButton;
        form.dialog.reset(dialog);
        break;
    }
    case CloseForm: {
        auto* dialog = new QPeltClient_PingCanWindow(nullptr);
        dialog->addressValue = 0;
        dialog->positionIsBuy = 1;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(1);
        dialog->setMaxNumber(5);
        dialog->positionId = 4321 + index;
        dialog->show();
        form.button = dialog->form().mOK;
        form.successTold = false;
        form.dialog.reset(dialog);
        break;
    }
    case TakeForm: {
        auto* dialog = new KelvoTradeWindow;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3);
        dialog->setOrderKind(0);
        dialog->show();
        QTableWidget* sells = dialog->listings()->sellTable();
        form.button = dialog->form().m_buyPushButton;
        form.press = [&f, sells] {
            fillListings(f);
            if (auto* take = qobject_cast<QPushButton*>(sells->cellWidget(0, 5)))
                take->click();
        };
        form.dialog.reset(dialog);
        return form;
    }
    case PutupTakeForm: {
        auto* dialog = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(0);
        dialog->show();
        QTableWidget* sells = dialog->listings()->sellTable();
        form.button = dialog->form().m_buyPushButton;
        form.press = [&f, sells, dialog] {
            fillListings(f);
            KelvoTest_DialogWatch::whenOpens(
                dialog, [](QDialog* putup) { qobject_cast<QPeltClient_OrderPutup*>(putup)->okButton()->click(); });
            if (auto* take = qobject_cast<QPushButton*>(sells->cellWidget(0, 7)))
                take->click();
        };
        form.dialog.reset(dialog);
        return form;
    }
    }
    QAbstractButton* button = form.button;
    form.press = [button] { button->click(); };
    return form;
}

int ordersSent(OrderDialogFixture& f)
{
    int sent = 0;
    for (int connection = 0; connection <= currentConnection(f); ++connection)
        sent += f.f.server.count(connection, "add_order");
    return sent;
}

// Presses and returns the add_order the press sent.
QJsonObject pressAndRead(OrderDialogFixture& f, Form& form)
{
    const int connection = currentConnection(f);
    const int before = f.f.server.count(connection, "add_order");
    form.press();
    if (!f.f.server.waitForCommand(connection, "add_order", before + 1))
        return QJsonObject();
    QJsonObject sent;
    for (const KelvoTest_TradeServer::Request& request : f.f.server.requests(connection)) {
        if (request.bc == QLatin1String("add_order"))
            sent = request.para;
    }
    return sent;
}

// The server's answer to an order: its result, and the position id the
// order carried.
QJsonObject answerTo(const QJsonObject& order, int result)
{
    return QJsonObject{{"user", order.value("user")}, {"result", result}, {"clidoid", order.value("clidoid")}};
}

// How the user is told of an order by name: a take or a close says so,
// then the commodity, the side with the quantity, and the price.
QString named(const QJsonObject& order)
{
    QString lead;
    if (order.value("modetype").toInt() == 2)
        lead = QStringLiteral("摘牌 ");
    else if (order.value("doadverse").toInt() == 1)
        lead = QStringLiteral("平仓 持仓单%1 ").arg(order.value("posid").toInt());
    return lead
        + QStringLiteral("白银 %1%2 价格%3")
              .arg(order.value("Isbuy").toInt() == 1 ? QStringLiteral("买入") : QStringLiteral("卖出"),
                   QString::number(order.value("number").toDouble(), 'g', 15),
                   QString::number(order.value("price").toDouble(), 'f', 2));
}

const QString kCloseNoAnswer
    = QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.");

// What the user is told of an order of the form unanswered by its deadline.
QString noAnswerText(FormKind kind)
{
    switch (kind) {
    case TakeForm:
    case PutupTakeForm:
        return QStringLiteral("没有收到服务器回应,摘牌可能已经成交.已重新查询委托和持仓,请查看后再决定是否重新摘牌.");
    case CloseForm:
        return kCloseNoAnswer;
    default:
        return QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    }
}

// What the session says, naming it, of an order unanswered by its deadline
// whose dialog was closed.
QString namedNoAnswer(FormKind kind, const QJsonObject& order)
{
    return named(order) + "：" + noAnswerText(kind);
}

QString renewedText(FormKind kind)
{
    switch (kind) {
    case TakeForm:
    case PutupTakeForm:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,摘牌可能已经成交.请在连接恢复后查看委托和持仓,"
                              "再决定是否重新摘牌.");
    case CloseForm:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,持仓可能已经平仓.请在连接恢复后查看持仓,"
                              "再决定是否重新平仓.");
    default:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,订单可能已经下达.请在连接恢复后查看委托和持仓,"
                              "再决定是否重新下单.");
    }
}

// The request window waits for, awaited; null when it waits for none.
TradeRequest* waitedFor(QObject* window)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || !window)
        return nullptr;
    for (const TradeAnswerWait* wait : window->findChildren<TradeAnswerWait*>()) {
        for (TradeRequest* request : session->requestsWatchedBy(wait)) {
            if (request->state() == TradeRequest::State::Awaiting)
                return request;
        }
    }
    return nullptr;
}

// A deadline short enough for a table of cases.
constexpr int kShortBoundMs = 300;

// The connection ended for a request unanswered by its deadline, and the
// next one's login asked for the account again.
bool renewed(OrderDialogFixture& f, int connection)
{
    return f.f.server.server().waitForClosed(connection)
        && f.f.server.waitForCommand(connection + 1, QStringLiteral("load_userinfo"));
}

// How request ended, as it tells: "answered <result>", "unanswered" or
// "lost"; empty while it is open.
std::shared_ptr<QString> endOf(TradeRequest* request)
{
    auto end = std::make_shared<QString>();
    QObject::connect(request, &TradeRequest::answered,
                     [end](int result) { *end = QStringLiteral("answered %1").arg(result); });
    QObject::connect(request, &TradeRequest::unanswered, [end] { *end = QStringLiteral("unanswered"); });
    QObject::connect(request, &TradeRequest::lost, [end] { *end = QStringLiteral("lost"); });
    return end;
}

// The text of the box shown without holding anything, which is closed;
// empty when none is shown.
QString takeNonModalBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowModality() == Qt::NonModal) {
            const QString text = box->text();
            delete box;
            return text;
        }
    }
    return QString();
}

// The windows that act on one order or position.
enum ActionKind {
    // A new order of the order dialog.
    OrderAction,
    CancelAction,
    StopLossAction,
    DeliveryAction,
    SingleCloseAction,
    T5CloseAction,
};

struct ActionWindow
{
    QPointer<QWidget> window;
    // Dialogs are owned here; the other windows delete themselves on close.
    std::unique_ptr<QWidget> owned;
    QAbstractButton* button = nullptr;
    QString bc;
    // What the window itself says of a success in time (the session says
    // a cancel's).
    QStringList successTold;
};

COrderDTO pending(int id)
{
    COrderDTO o;
    o.id = id;
    o.mmcode = QStringLiteral("AG01");
    o.isbuy = 1;
    o.number = 2;
    o.oddnumber = 2;
    o.price = 100.5;
    return o;
}

// A window for order or position id, shown; its press is a click of button.
ActionWindow openAction(ActionKind kind, int id)
{
    ActionWindow opened;
    switch (kind) {
    case OrderAction: {
        auto* dialog = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(0);
        dialog->show();
        dialog->form().m_buyPriceDoubleSpinBox->setValue(100 - id / 100.0);
        opened.window = dialog;
        opened.owned.reset(dialog);
        opened.button = dialog->form().m_buyPushButton;
        opened.bc = QStringLiteral("add_order");
        opened.successTold = QStringList{kPlaced};
        return opened;
    }
    case CancelAction: {
        auto* window = new QPeltClient_DeleteOrderWindow(nullptr);
        window->setOrderID(uint(id));
        window->show();
        opened.window = window;
        opened.button = window->findChild<QPushButton*>("m_okPushButton");
        opened.bc = QStringLiteral("del_order");
        return opened;
    }
    case StopLossAction: {
        auto* window = new QPeltClient_ChangePositionPrice("AG01", QStringLiteral("白银"), QStringLiteral("买"), 0);
        window->setPositionID(id);
        window->findChild<QLineEdit*>("m_lowePriceLineEdit")->setText(QString::number(80 + id));
        window->show();
        opened.window = window;
        opened.button = window->findChild<QPushButton*>("m_changePushButton");
        opened.bc = QStringLiteral("update_position");
        opened.successTold = QStringList{QStringLiteral("修改止损止盈成功!")};
        return opened;
    }
    case DeliveryAction: {
        auto* window = new QPeltClient_MerpDeliverWindow("AG01", QStringLiteral("买"), 3, id, 0);
        window->show();
        opened.window = window;
        opened.button = window->findChild<QPushButton*>("m_deliverPushButton");
        opened.bc = QStringLiteral("delivery");
        opened.successTold = QStringList{QStringLiteral("交割成功")};
        return opened;
    }
    case SingleCloseAction: {
        auto* dialog = new QPeltClient_PingCanWindow(nullptr);
        dialog->addressValue = 0;
        dialog->positionIsBuy = 1;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(1);
        dialog->setMaxNumber(3);
        dialog->positionId = id;
        dialog->show();
        opened.window = dialog;
        opened.owned.reset(dialog);
        opened.button = dialog->form().mOK;
        opened.bc = QStringLiteral("add_order");
        return opened;
    }
    case T5CloseAction: {
        // The holdings' T+5 close: the order dialog in its close style.
        auto* dialog = new QPeltClient_TradeWindow(0, 0, nullptr, QStringLiteral("平仓"));
        dialog->useCloseImages = true;
        dialog->positionIsBuy = 1;
        dialog->addressValue = 0;
        dialog->setMerpInfo("AG01", QStringLiteral("白银"), 3, QString());
        dialog->setOrderKind(1);
        dialog->setMaxNumber(3);
        dialog->positionId = id;
        dialog->show();
        opened.window = dialog;
        opened.owned.reset(dialog);
        // The side that closes a bought position.
        opened.button = dialog->form().m_sellPushButton;
        opened.bc = QStringLiteral("add_order");
        opened.successTold = QStringList{kPlaced};
        return opened;
    }
    }
    return opened;
}

// Presses and returns the request of bc the press sent.
QJsonObject pressAction(OrderDialogFixture& f, ActionWindow& action)
{
    const int connection = currentConnection(f);
    const int before = f.f.server.count(connection, action.bc);
    QTest::mouseClick(action.button, Qt::LeftButton);
    if (!f.f.server.waitForCommand(connection, action.bc, before + 1))
        return QJsonObject();
    QJsonObject sent;
    for (const KelvoTest_TradeServer::Request& request : f.f.server.requests(connection)) {
        if (request.bc == action.bc)
            sent = request.para;
    }
    return sent;
}

// The successful answer to request, as the centre words it.
QJsonObject successTo(ActionKind kind, const QJsonObject& request)
{
    switch (kind) {
    case CancelAction:
        return QJsonObject{{"result", 1}, {"orderid", request.value("orderid")}};
    case StopLossAction:
        return QJsonObject{{"result", 0}};
    case DeliveryAction:
        return QJsonObject{{"result", 0}, {"clidoid", request.value("clidoid")}};
    default:
        return answerTo(request, 1);
    }
}

// How the session names request, and says its success.
// How the session names request.
QString requestName(ActionKind kind, const QJsonObject& request)
{
    switch (kind) {
    case CancelAction:
        return QStringLiteral("撤单 订单%1 白银 买入2 价格100.50").arg(request.value("orderid").toInt());
    case StopLossAction:
        return QStringLiteral("修改止损 持仓单%1 白银 止损价%2")
            .arg(request.value("posid").toInt())
            .arg(request.value("loss").toDouble(), 0, 'f', 2);
    case DeliveryAction:
        return QStringLiteral("交割 持仓单%1 白银 买入%2")
            .arg(request.value("posid").toInt())
            .arg(request.value("number").toInt());
    default:
        return named(request);
    }
}

// How the session names request and says its success.
QString namedSuccess(ActionKind kind, const QJsonObject& request)
{
    const QString success[] = {
        kPlaced, QStringLiteral("撤单成功"), QStringLiteral("修改止损止盈成功!"), QStringLiteral("交割成功"), kPlaced,
        kPlaced};
    return requestName(kind, request) + "：" + success[kind];
}

// What the session says of request when its connection ended.
QString namedRenewed(ActionKind kind, const QJsonObject& request)
{
    const char* const texts[]
        = {"交易连接已断开重连,没有收到服务器回应,订单可能已经下达.请在连接恢复后查看委托和持仓,再决定是否重新下单.",
           "交易连接已断开重连,没有收到服务器回应,订单可能仍然有效、仍可能成交.请在连接恢复后查看委托,"
           "再决定是否重新撤单.",
           "交易连接已断开重连,没有收到服务器回应,止损价可能已经修改.请在连接恢复后查看持仓,再决定是否重新修改.",
           "交易连接已断开重连,没有收到服务器回应,请在连接恢复后点击工具栏查看交割历史是否交割成功.",
           "交易连接已断开重连,没有收到服务器回应,持仓可能已经平仓.请在连接恢复后查看持仓,再决定是否重新平仓.",
           "交易连接已断开重连,没有收到服务器回应,持仓可能已经平仓.请在连接恢复后查看持仓,再决定是否重新平仓."};
    return requestName(kind, request) + "：" + QString::fromUtf8(texts[kind]);
}

QString noAnswerText(ActionKind kind)
{
    switch (kind) {
    case SingleCloseAction:
    case T5CloseAction:
        return kCloseNoAnswer;
    case CancelAction:
        return QStringLiteral(
            "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单.");
    case StopLossAction:
        return QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改.");
    case DeliveryAction:
        return QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.");
    default:
        return noAnswerText(OrderDialogForm);
    }
}

} // namespace

Q_DECLARE_METATYPE(FormKind)
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(ActionKind)

void tst_AnswerPairing::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    CompanyName = "kv";
}

void tst_AnswerPairing::cleanup()
{
    PositionActionsFixture::closeAll<QPeltClient_DeleteOrderWindow>();
    PositionActionsFixture::closeAll<QPeltClient_ChangePositionPrice>();
    PositionActionsFixture::closeAll<QPeltClient_MerpDeliverWindow>();
    m_f.reset();
}

void tst_AnswerPairing::eachDialogGetsItsOwnAnswer_data()
{
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<Scenario>("scenario");
    // For LateThenNext: the results of the first and the second order.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    const struct
    {
        FormKind kind;
        const char* name;
    } forms[] = {{OrderDialogForm, "order dialog"}, {QuickForm, "quick dialog"}, {ClassicForm, "classic dialog"},
                 {CloseForm, "close dialog"},       {TakeForm, "take"},          {PutupTakeForm, "take of a quantity"}};
    for (const auto& form : forms) {
        QTest::addRow("%s: late refusal of a closed dialog, then the next placed", form.name)
            << form.kind << LateThenNext << 3 << 1;
        QTest::addRow("%s: late placing of a closed dialog, then the next refused", form.name)
            << form.kind << LateThenNext << 1 << 3;
        QTest::addRow("%s: answer lost with its connection, then ordered again", form.name)
            << form.kind << LostThenRenewed << 0 << 1;
        QTest::addRow("%s: a new login before the answer, then ordered again", form.name)
            << form.kind << ReloginThenOrder << 0 << 1;
        QTest::addRow("%s: two dialogs waiting together", form.name) << form.kind << TwoTogether << 3 << 1;
        QTest::addRow("%s: two dialogs waiting together, answered in reverse", form.name)
            << form.kind << TwoReversed << 3 << 1;
    }
}

void tst_AnswerPairing::eachDialogGetsItsOwnAnswer()
{
    QFETCH(FormKind, kind);
    QFETCH(Scenario, scenario);
    QFETCH(int, first);
    QFETCH(int, second);
    OrderDialogFixture& f = *m_f;
    // What the second answer's dialog says in time.
    const auto told = [](const Form& form, int result) {
        return result == 1 ? (form.successTold ? QStringList{kPlaced} : QStringList()) : QStringList{kRefused};
    };

    switch (scenario) {
    case LateThenNext: {
        Form one = open(f, kind, 0);
        f.messages.clear();
        const int firstConnection = currentConnection(f);
        auto hold = std::make_unique<RequestClockHold>();
        const QJsonObject firstOrder
            = pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAndRead(f, one); });
        QVERIFY(!firstOrder.isEmpty());
        QVERIFY(!one.button->isEnabled());
        QVERIFY(waitedFor(one.dialog.get()));
        hold.reset();
        // Its deadline passes: told once over the dialog, and the
        // connection is renewed.
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        QCOMPARE(f.messages.texts(), QStringList{noAnswerText(kind)});
        QVERIFY(f.f.server.waitForCommand(firstConnection + 1, "load_userinfo"));
        // The new login brought its own merchandise.
        OrderDialogFixture::setTradeData();
        f.f.session()->orderDelay = 0;
        // Closed, as a user does after that.
        one.dialog->close();
        one.dialog.reset();

        Form two = open(f, kind, 1);
        const QJsonObject secondOrder = pressAndRead(f, two);
        QVERIFY(!secondOrder.isEmpty());
        f.messages.clear();
        // The first order's answer on its ended connection is shown nowhere;
        // the second dialog still waits.
        f.f.server.push(firstConnection, "add_order", answerTo(firstOrder, first));
        QVERIFY(two.dialog->isVisible());
        QVERIFY(!two.button->isEnabled());
        QVERIFY(waitedFor(two.dialog.get()));

        f.f.server.push(currentConnection(f), "add_order", answerTo(secondOrder, second));
        const QStringList expected = QStringList{f.messages.texts()} + told(two, second);
        if (second == 1) {
            QVERIFY(kelvoTestWaitFor([&] { return !two.dialog->isVisible(); }, kKelvoTestPatienceMs));
            QCOMPARE(two.dialog->result(), int(QDialog::Accepted));
        } else {
            QVERIFY(
                kelvoTestWaitFor([&] { return f.messages.texts().size() == expected.size(); }, kKelvoTestPatienceMs));
            QVERIFY(two.dialog->isVisible());
            QVERIFY(two.button->isEnabled());
        }
        QCOMPARE(f.messages.texts(), expected);
        QVERIFY(!waitedFor(two.dialog.get()));
        break;
    }
    case LostThenRenewed:
    case ReloginThenOrder: {
        Form one = open(f, kind, 0);
        const QJsonObject lost = pressAndRead(f, one);
        QVERIFY(!lost.isEmpty());
        f.messages.clear();
        if (scenario == LostThenRenewed) {
            QVERIFY(f.dropLink());
        } else {
            const QList<QVariantList> answers = f.f.login();
            QCOMPARE(answers.size(), 1);
        }
        // Said once, naming the order (at a new login in a box that holds
        // nothing); the dialog is free again and waits no more.
        const QString lostText = named(lost) + "：" + renewedText(kind);
        if (scenario == LostThenRenewed) {
            QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
            QCOMPARE(f.messages.texts(), QStringList{lostText});
        } else {
            QCOMPARE(f.messages.texts(), QStringList());
            QCOMPARE(takeNonModalBox(), lostText);
        }
        QVERIFY(one.button->isEnabled());
        QVERIFY(!waitedFor(one.dialog.get()));
        if (scenario == LostThenRenewed)
            QVERIFY(f.f.linkBack());
        else
            QVERIFY(f.f.server.waitForCommand(currentConnection(f), "load_userinfo"));
        // The new login brought its own merchandise.
        OrderDialogFixture::setTradeData();

        const QJsonObject again = pressAndRead(f, one);
        QVERIFY(!again.isEmpty());
        f.f.server.push(currentConnection(f), "add_order", answerTo(again, second));
        QVERIFY(kelvoTestWaitFor([&] { return !one.dialog->isVisible(); }, kKelvoTestPatienceMs));
        QCOMPARE(one.dialog->result(), int(QDialog::Accepted));
        const QStringList toldBefore = scenario == LostThenRenewed ? QStringList{lostText} : QStringList();
        QCOMPARE(f.messages.texts(), toldBefore + told(one, second));
        QVERIFY(!waitedFor(one.dialog.get()));
        break;
    }
    case TwoTogether: {
        Form one = open(f, kind, 0);
        Form two = open(f, kind, 1);
        const QJsonObject firstOrder = pressAndRead(f, one);
        const QJsonObject secondOrder = pressAndRead(f, two);
        QVERIFY(!firstOrder.isEmpty() && !secondOrder.isEmpty());
        QVERIFY(!one.button->isEnabled() && !two.button->isEnabled());
        f.messages.clear();
        f.f.server.push(currentConnection(f), "add_order", answerTo(firstOrder, first));
        f.f.server.push(currentConnection(f), "add_order", answerTo(secondOrder, second));
        QVERIFY(kelvoTestWaitFor([&] { return !two.dialog->isVisible(); }, kKelvoTestPatienceMs));
        QCOMPARE(two.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.messages.texts(), told(one, first) + told(two, second));
        QVERIFY(one.dialog->isVisible());
        QVERIFY(one.button->isEnabled());
        QVERIFY(!waitedFor(one.dialog.get()));
        break;
    }
    case TwoReversed: {
        Form one = open(f, kind, 0);
        Form two = open(f, kind, 1);
        const QJsonObject firstOrder = pressAndRead(f, one);
        const QJsonObject secondOrder = pressAndRead(f, two);
        QVERIFY(!firstOrder.isEmpty() && !secondOrder.isEmpty());
        f.messages.clear();
        f.f.server.push(currentConnection(f), "add_order", answerTo(secondOrder, second));
        f.f.server.push(currentConnection(f), "add_order", answerTo(firstOrder, first));
        // The placed one's dialog closes; the refused one's stays, free.
        const bool byPosition = kind == CloseForm;
        Form& placed = byPosition ? two : one;
        Form& refused = byPosition ? one : two;
        const QStringList expected
            = byPosition ? told(two, second) + told(one, first) : told(one, second) + told(two, first);
        QVERIFY(kelvoTestWaitFor(
            [&] { return !placed.dialog->isVisible() && f.messages.texts().size() == expected.size(); },
            kKelvoTestPatienceMs));
        QCOMPARE(placed.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.messages.texts(), expected);
        QVERIFY(refused.dialog->isVisible());
        QVERIFY(refused.button->isEnabled());
        QVERIFY(!waitedFor(refused.dialog.get()));
        break;
    }
    }
    // One press, one order.
    QCOMPARE(ordersSent(f), 2);
}

QTEST_MAIN(tst_AnswerPairing)
#include "tst_AnswerPairing.moc"

void tst_AnswerPairing::closedWindowsAnswerEndsNoOtherWait_data()
{
    QTest::addColumn<ActionKind>("kind");
    // What comes to the second window: its own answer, nothing in time, or
    // the end of the connection (before the first window's answer).
    QTest::addColumn<int>("then");

    const struct
    {
        ActionKind kind;
        const char* name;
    } kinds[] = {{CancelAction, "cancel"},
                 {StopLossAction, "stop-loss"},
                 {DeliveryAction, "delivery"},
                 {SingleCloseAction, "single close"},
                 {T5CloseAction, "T+5 close"}};
    for (const auto& kind : kinds) {
        QTest::addRow("%s: then its own answer", kind.name) << kind.kind << 0;
        QTest::addRow("%s: then no answer in time", kind.name) << kind.kind << 1;
        QTest::addRow("%s: then the connection ends", kind.name) << kind.kind << 2;
    }
}

void tst_AnswerPairing::closedWindowsAnswerEndsNoOtherWait()
{
    QFETCH(ActionKind, kind);
    QFETCH(int, then);
    OrderDialogFixture& f = *m_f;
    orderList = {pending(11), pending(12)};
    positionList = {OrderDialogFixture::held(7), OrderDialogFixture::held(8)};
    // In order: the account asked for after the first answer is not
    // answered before the second.
    f.f.server.clearAnswer("load_userinfo");

    // The first window sends and is closed while it waits.
    ActionWindow one = openAction(kind, kind == CancelAction ? 11 : 7);
    QVERIFY(one.window && one.button);
    const QJsonObject first = pressAction(f, one);
    QVERIFY(!first.isEmpty());
    QVERIFY(!one.button->isEnabled());
    one.window->close();
    one.owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!one.window);

    // Without an answer the second's deadline comes soon, though not before
    // the first answer is in, however slow the machine.
    std::unique_ptr<RequestClockHold> hold;
    if (then == 1)
        hold = std::make_unique<RequestClockHold>();
    ActionWindow two = openAction(kind, kind == CancelAction ? 12 : 8);
    const QJsonObject second = then == 1
        ? pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAction(f, two); })
        : pressAction(f, two);
    QVERIFY(!second.isEmpty());
    const QPointer<TradeRequest> waited = waitedFor(two.window);
    QVERIFY(waited);
    const auto end = endOf(waited);
    f.messages.clear();

    if (then == 2) {
        // Neither answer comes: both told at once, the closed window's too;
        // the second window may send again.
        QVERIFY(f.dropLink());
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        QCOMPARE(f.messages.texts(), QStringList{namedRenewed(kind, first) + "\n" + namedRenewed(kind, second)});
        QCOMPARE(*end, QStringLiteral("lost"));
        QVERIFY(two.window && two.window->isVisible());
        QVERIFY(two.button->isEnabled());
        QVERIFY(!waitedFor(two.window));
        return;
    }

    // The first window's answer: told as its own; the second still waits.
    f.f.server.push(0, one.bc, successTo(kind, first));
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), QStringList{namedSuccess(kind, first)});
    QVERIFY(two.window && two.window->isVisible());
    QVERIFY(!two.button->isEnabled());
    QCOMPARE(waitedFor(two.window), waited.data());
    QCOMPARE(*end, QString());

    if (then == 0) {
        f.f.server.push(0, two.bc, successTo(kind, second));
        QVERIFY(kelvoTestWaitFor([&] { return !two.window || !two.window->isVisible(); }, kKelvoTestPatienceMs));
        const QStringList own = kind == CancelAction ? QStringList{QStringLiteral("撤单成功")} : two.successTold;
        QCOMPARE(f.messages.texts(), QStringList{namedSuccess(kind, first)} + own);
        QCOMPARE(*end, QStringLiteral("answered %1").arg(successTo(kind, second).value("result").toInt()));
        return;
    }
    // No answer for the second by its deadline: it says so, once, over its
    // window, and may send again. Its connection ends; the next one's login
    // asks for the account again.
    hold.reset();
    QVERIFY(kelvoTestWaitFor([&] { return f.messages.texts().size() == 2; }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), (QStringList{namedSuccess(kind, first), noAnswerText(kind)}));
    QCOMPARE(f.messages.all().at(1).over.data(), two.window.data());
    QCOMPARE(*end, QStringLiteral("unanswered"));
    QVERIFY(two.window && two.window->isVisible());
    QVERIFY(two.button->isEnabled());
    QVERIFY(!waitedFor(two.window));
    QVERIFY(renewed(f, 0));
    // The centre's late answer goes to the connection it went out on, which
    // ended: the new connection's account is read, and nothing more is told.
    f.f.server.push(0, two.bc, successTo(kind, second));
    KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
    f.f.server.push(1, "load_userinfo", TradeSessionFixture::userInfo());
    QVERIFY(loaded.wait(1));
    QCOMPARE(f.messages.texts(), (QStringList{namedSuccess(kind, first), noAnswerText(kind)}));
    QVERIFY(two.button->isEnabled());
}

void tst_AnswerPairing::batchRowHeldUntilTheAccountShowsIt_data()
{
    QTest::addColumn<bool>("stillHeld");
    // The centre's late answer to the first close, after the press that
    // follows the account (0: none comes, the centre dropped it); the answer
    // to the close sent again, when it is.
    QTest::addColumn<int>("lateResult");
    QTest::addColumn<int>("secondResult");
    QTest::addColumn<QString>("rowAfterReload");
    QTest::addColumn<QString>("rowAtEnd");

    QTest::newRow("held, its answer lost: sent again; the second closed it") << true << 0 << 1 << "没有回应 / ticked"
                                                                             << "下单成功 / held";
    QTest::newRow("held, its answer lost: sent again; the second refused") << true << 0 << 4 << "没有回应 / ticked"
                                                                           << "商品数量不足 / ticked";
    QTest::newRow("gone, its answer lost: shown closed, not sent again") << false << 0 << 0 << "已平仓 / held"
                                                                         << "已平仓 / held";
    QTest::newRow("gone, its late success: shown closed, not sent again") << false << 1 << 0 << "已平仓 / held"
                                                                          << "已平仓 / held";
    QTest::newRow("held, its late refusal after the close sent again: the second closed it")
        << true << 3 << 1 << "没有回应 / ticked"
        << "下单成功 / held";
}

void tst_AnswerPairing::batchRowHeldUntilTheAccountShowsIt()
{
    QFETCH(bool, stillHeld);
    QFETCH(int, lateResult);
    QFETCH(int, secondResult);
    QFETCH(QString, rowAfterReload);
    QFETCH(QString, rowAtEnd);
    OrderDialogFixture& f = *m_f;
    positionList = {OrderDialogFixture::held(7)};
    QJsonArray listed;
    if (stillHeld)
        listed.append(QJsonObject{{"id", 7}, {"Isbuy", true}, {"mmcode", "AG01"}, {"price", 100}, {"number", 3}});
    // The account's answers come when the case sends them.
    f.f.server.clearAnswer("load_userinfo");

    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", QStringLiteral("买"), 0);
    window.show();
    QPushButton* press = window.findChild<QPushButton*>("Btn_AllEqOder");
    QJsonObject first;
    {
        // Its deadline comes soon, though not before the row is read.
        RequestClockHold hold;
        pressWithShortBound(f.f.session(), kShortBoundMs, [&] {
            QTest::mouseClick(press, Qt::LeftButton);
            return 0;
        });
        QVERIFY(f.f.server.waitForCommand(0, "add_order", 1));
        first = f.f.server.requests(0).last().para;
        QCOMPARE(batchCloseRow(&window), QStringLiteral("正在平仓... / held"));
    }
    const QPointer<TradeRequest> close = waitedFor(&window);
    QVERIFY(close);
    const auto end = endOf(close);

    // No answer by its deadline: told once, over the window; the row may
    // have closed, and is held.
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    const QStringList told = f.messages.texts();
    QCOMPARE(told, QStringList{kCloseNoAnswer});
    QCOMPARE(f.messages.all().at(0).over.data(), static_cast<QWidget*>(&window));
    QCOMPARE(*end, QStringLiteral("unanswered"));
    QCOMPARE(batchCloseRow(&window), QStringLiteral("没有回应 / held"));
    // Its connection ends; the next one's login asks for the account again.
    QVERIFY(renewed(f, 0));
    // Until the account comes, a press sends nothing.
    QTest::mouseClick(press, Qt::LeftButton);
    QCOMPARE(f.settledOrders().size(), 1);
    QCOMPARE(batchCloseRow(&window), QStringLiteral("没有回应 / held"));
    f.f.server.push(1, "load_userinfo", QJsonObject{{"user", TradeSessionFixture::kUid}, {"positionlist", listed}});
    QVERIFY(kelvoTestWaitFor([&] { return batchCloseRow(&window) == rowAfterReload; }, kKelvoTestPatienceMs));
    QTest::mouseClick(press, Qt::LeftButton);
    const QList<QJsonObject> sent = f.settledOrders();
    const bool again = rowAfterReload.endsWith(QLatin1String("ticked"));
    QCOMPARE(sent.size(), again ? 2 : 1);
    QCOMPARE(f.f.server.count(1, "add_order"), again ? 1 : 0);

    // The centre's late answer to the first close goes to the connection it
    // went out on, which ended: it answers no close, the one sent again
    // neither.
    if (lateResult != 0)
        f.f.server.push(0, "add_order", answerTo(first, lateResult));
    // The close sent again gets its own answer, and no wait is left to say
    // later that none came.
    if (again) {
        f.f.server.push(1, "add_order", answerTo(sent.at(1), secondResult));
        QVERIFY(kelvoTestWaitFor([&] { return batchCloseRow(&window) == rowAtEnd; }, kKelvoTestPatienceMs));
    } else {
        KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
        f.f.server.push(1, "load_userinfo", QJsonObject{{"user", TradeSessionFixture::kUid}, {"positionlist", listed}});
        QVERIFY(loaded.wait(1));
    }
    QCOMPARE(batchCloseRow(&window), rowAtEnd);
    QVERIFY(!waitedFor(&window));
    QCOMPARE(f.messages.texts(), told);
}

void tst_AnswerPairing::repeatedAnswerSpeaksForNothing_data()
{
    QTest::addColumn<ActionKind>("kind");
    // The answers of orders carry the order placed.
    QTest::addColumn<QJsonObject>("carried");
    QTest::newRow("cancel") << CancelAction << QJsonObject();
    QTest::newRow("single close") << SingleCloseAction << QJsonObject();
    QTest::newRow("T+5 close") << T5CloseAction << QJsonObject();
    QTest::newRow("new order naming the order placed") << OrderAction << QJsonObject{{"orderid", 501}};
}

void tst_AnswerPairing::repeatedAnswerSpeaksForNothing()
{
    QFETCH(ActionKind, kind);
    QFETCH(QJsonObject, carried);
    OrderDialogFixture& f = *m_f;
    orderList = {pending(11), pending(12)};
    positionList = {OrderDialogFixture::held(7), OrderDialogFixture::held(8)};
    // In order: the accounts asked for after the first answer and its
    // repeat are not answered before the second.
    f.f.server.clearAnswer("load_userinfo");
    const auto answer = [&](const QJsonObject& request) {
        QJsonObject para = successTo(kind, request);
        for (auto it = carried.constBegin(); it != carried.constEnd(); ++it)
            para.insert(it.key(), it.value());
        return para;
    };

    ActionWindow one = openAction(kind, kind == CancelAction ? 11 : 7);
    const QJsonObject first = pressAction(f, one);
    QVERIFY(!first.isEmpty());
    one.window->close();
    one.owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ActionWindow two = openAction(kind, kind == CancelAction ? 12 : 8);
    const QJsonObject second = pressAction(f, two);
    QVERIFY(!second.isEmpty());
    f.messages.clear();

    // The first window's answer comes twice: told once; the second window
    // still waits for its own.
    const int loads = f.f.server.count(0, "load_userinfo");
    f.f.server.push(0, one.bc, answer(first));
    f.f.server.push(0, one.bc, answer(first));
    // The handling of each answer asks for the account.
    QVERIFY(f.f.server.waitForCommand(0, "load_userinfo", loads + 2));
    QCOMPARE(f.messages.texts(), QStringList{namedSuccess(kind, first)});
    QVERIFY(two.window && two.window->isVisible());
    QVERIFY(!two.button->isEnabled());
    QVERIFY(waitedFor(two.window));

    QJsonObject own = answer(second);
    if (!carried.isEmpty())
        own.insert("orderid", 502);
    f.f.server.push(0, two.bc, own);
    QVERIFY(kelvoTestWaitFor([&] { return !two.window || !two.window->isVisible(); }, kKelvoTestPatienceMs));
}

void tst_AnswerPairing::answerEndsTheWaitBeforeItIsShown_data()
{
    QTest::addColumn<ActionKind>("kind");
    QTest::newRow("new order") << OrderAction;
    QTest::newRow("cancel") << CancelAction;
    QTest::newRow("stop-loss") << StopLossAction;
    QTest::newRow("delivery") << DeliveryAction;
    QTest::newRow("T+5 close") << T5CloseAction;
}

void tst_AnswerPairing::answerEndsTheWaitBeforeItIsShown()
{
    QFETCH(ActionKind, kind);
    OrderDialogFixture& f = *m_f;
    orderList = {pending(11)};
    positionList = {OrderDialogFixture::held(7)};
    ActionWindow one = openAction(kind, kind == CancelAction ? 11 : 7);
    auto hold = std::make_unique<RequestClockHold>();
    const QJsonObject sent = pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAction(f, one); });
    QVERIFY(!sent.isEmpty());
    const TradeRequest* request = waitedFor(one.window);
    QVERIFY(request);
    const qint64 deadline = request->deadline();
    f.messages.clear();
    // The user leaves the answer's box open past the request's deadline:
    // nothing may say then that no answer came.
    QTimer* clock = f.f.session()->requestClock();
    f.messages.setOnShow([&](const KelvoTest_TradeMessages::Message&) {
        if (!hold)
            return;
        hold.reset();
        kelvoTestWaitFor([&] {
            return QKelvoTrade::steadyMsecs() > deadline && !(clock->isActive() && clock->remainingTime() == 0);
        });
    });
    f.f.server.push(0, one.bc, successTo(kind, sent));
    QVERIFY(kelvoTestWaitFor([&] { return !one.window || !one.window->isVisible(); }, kKelvoTestPatienceMs));
    f.messages.setOnShow({});
    QVERIFY(!hold);
    const QStringList own = kind == CancelAction ? QStringList{QStringLiteral("撤单成功")} : one.successTold;
    QCOMPARE(f.messages.texts(), own);
    // The connection stands: the next request goes out on it.
    QCOMPARE(f.f.server.server().connectionCount(), 1);
}

void tst_AnswerPairing::lateAnswerLeavesTheNextPressAlone_data()
{
    QTest::addColumn<FormKind>("kind");
    // The late answer comes under the next order's question, else during
    // its order delay.
    QTest::addColumn<bool>("underQuestion");
    const struct
    {
        FormKind kind;
        const char* name;
        bool asks;
    } forms[] = {{OrderDialogForm, "order dialog", true},
                 {QuickForm, "quick dialog", true},
                 {ClassicForm, "classic dialog", true},
                 {CloseForm, "close dialog", false}};
    for (const auto& form : forms) {
        if (form.asks)
            QTest::addRow("%s: under the question", form.name) << form.kind << true;
        QTest::addRow("%s: during the order delay", form.name) << form.kind << false;
    }
}

void tst_AnswerPairing::lateAnswerLeavesTheNextPressAlone()
{
    QFETCH(FormKind, kind);
    QFETCH(bool, underQuestion);
    OrderDialogFixture& f = *m_f;
    f.f.server.clearAnswer("load_userinfo");
    Form one = open(f, kind, 0);
    OrderProcedure* procedure = qobject_cast<KelvoTrade_OrderEntryDialog*>(one.dialog.get())->procedure();
    const int firstConnection = currentConnection(f);
    const QJsonObject first = pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAndRead(f, one); });
    QVERIFY(!first.isEmpty());
    // No answer by its deadline: told once over the dialog, which may send
    // again; its connection ends, and the next one's login asks for the
    // account again.
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), QStringList{noAnswerText(kind)});
    QCOMPARE(f.messages.all().last().over.data(), static_cast<QWidget*>(one.dialog.get()));
    QVERIFY(one.button->isEnabled());
    QVERIFY(!waitedFor(one.dialog.get()));
    QVERIFY(renewed(f, firstConnection));
    // The new login brought its own merchandise and order delay.
    OrderDialogFixture::setTradeData();
    f.f.session()->orderDelay = 0;
    f.messages.clear();

    // The user orders again; the centre sends the first order's success
    // meanwhile, to the connection it went out on, which ended.
    const auto late = [&] { f.f.server.push(firstConnection, "add_order", answerTo(first, 1)); };
    if (underQuestion) {
        bool pushed = false;
        f.messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
            if (!message.question || pushed)
                return;
            pushed = true;
            late();
        });
        one.press();
        f.messages.setOnShow({});
        QVERIFY(pushed);
    } else {
        f.f.session()->orderDelay = 50;
        one.press();
        QVERIFY(procedure->waiting());
        late();
        procedure->delayTimer()->start(0);
    }
    // The second press went out on the new connection and waits for its own
    // answer; nothing was told of the first.
    QVERIFY(f.f.server.waitForCommand(firstConnection + 1, "add_order", 1, kKelvoTestPatienceMs));
    const QJsonObject second = f.f.server.requests(firstConnection + 1).last().para;
    KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
    f.f.server.push(firstConnection + 1, "load_userinfo", TradeSessionFixture::userInfo());
    QVERIFY(loaded.wait(1));
    QCOMPARE(f.messages.texts(), QStringList());
    QVERIFY(one.dialog->isVisible());
    QVERIFY(!one.button->isEnabled());
    QVERIFY(waitedFor(one.dialog.get()));

    // Its own answer, in its own dialog.
    f.f.server.push(firstConnection + 1, "add_order", answerTo(second, 3));
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), QStringList{kRefused});
    QVERIFY(one.button->isEnabled());
    QVERIFY(!waitedFor(one.dialog.get()));
    QCOMPARE(ordersSent(f), 2);
}

void tst_AnswerPairing::silentDropThenOrders_data()
{
    QTest::addColumn<FormKind>("kind");
    // The next order from the same dialog once its wait ran out, else from
    // another dialog after the first was closed.
    QTest::addColumn<bool>("sameDialog");
    const struct
    {
        FormKind kind;
        const char* name;
    } forms[] = {{OrderDialogForm, "order dialog"}, {QuickForm, "quick dialog"}, {ClassicForm, "classic dialog"},
                 {CloseForm, "close dialog"},       {TakeForm, "take"},          {PutupTakeForm, "take of a quantity"}};
    for (const auto& form : forms) {
        QTest::addRow("%s: dropped, the same dialog orders again", form.name) << form.kind << true;
        QTest::addRow("%s: dropped and closed, another dialog orders", form.name) << form.kind << false;
    }
}

void tst_AnswerPairing::silentDropThenOrders()
{
    QFETCH(FormKind, kind);
    QFETCH(bool, sameDialog);
    OrderDialogFixture& f = *m_f;
    const int connection = currentConnection(f);
    Form one = open(f, kind, 0);
    // The centre never answers this one; its deadline comes soon, though not
    // before its dialog is closed, however slow the machine.
    auto hold = std::make_unique<RequestClockHold>();
    const QJsonObject dropped = pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAndRead(f, one); });
    QVERIFY(!dropped.isEmpty());
    const QPointer<TradeRequest> request = waitedFor(one.dialog.get());
    QVERIFY(request);
    const auto end = endOf(request);
    f.messages.clear();
    QStringList expected;
    Form two;
    Form* next = &one;
    if (sameDialog) {
        // Told once over the dialog that waits.
        hold.reset();
        expected << noAnswerText(kind);
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        QCOMPARE(f.messages.all().at(0).over.data(), static_cast<QWidget*>(one.dialog.get()));
    } else {
        // Closed while it waits: the session tells it once, naming it, over
        // the main window.
        one.dialog->close();
        hold.reset();
        expected << namedNoAnswer(kind, dropped);
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
        QVERIFY(f.messages.all().at(0).over.data() != one.dialog.get());
    }
    QCOMPARE(f.messages.texts(), expected);
    QCOMPARE(*end, QStringLiteral("unanswered"));
    // Its connection ends; the next one's login asks for the account again.
    QVERIFY(renewed(f, connection));
    // The new login brought its own merchandise and order delay.
    OrderDialogFixture::setTradeData();
    f.f.session()->orderDelay = 0;
    if (!sameDialog) {
        two = open(f, kind, 1);
        next = &two;
    }

    // The next order goes out on the new connection: whatever it names, the
    // answer there is its own, told in its own dialog.
    const QJsonObject second = pressAndRead(f, *next);
    QVERIFY(!second.isEmpty());
    QCOMPARE(f.f.server.count(connection + 1, "add_order"), 1);
    f.f.server.push(connection + 1, "add_order", answerTo(second, 3));
    expected << kRefused;
    QVERIFY(kelvoTestWaitFor([&] { return f.messages.texts().size() >= expected.size(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), expected);
    QCOMPARE(f.messages.all().last().over.data(), static_cast<QWidget*>(next->dialog.get()));
    QVERIFY(next->dialog->isVisible());
    QVERIFY(next->button->isEnabled());
    QVERIFY(!waitedFor(next->dialog.get()));
    // One press, one order.
    QCOMPARE(ordersSent(f), 2);
}

void tst_AnswerPairing::answersOfOtherKindsFirst_data()
{
    // What happens after the order is sent, in order: "push" an update_user
    // push (the session asks for the account), "load" the account load's
    // answer, "order" and "cancel" the answers of the order and of a cancel
    // sent before it ("cancel first") or after it.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("the account an update push asked for, then the order") << QStringList{"push", "load", "order"};
    QTest::newRow("the push, the order, then the account") << QStringList{"push", "order", "load"};
    QTest::newRow("the order, then the push and the account") << QStringList{"order", "push", "load"};
    QTest::newRow("the push's account load never answered, the order") << QStringList{"push", "order"};
    QTest::newRow("a cancel sent after the order answered first") << QStringList{"cancel after", "cancel", "order"};
    QTest::newRow("a cancel sent before the order answered after it") << QStringList{"cancel first", "order", "cancel"};
    QTest::newRow("the account, a cancel, then the order")
        << QStringList{"cancel after", "push", "load", "cancel", "order"};
}

void tst_AnswerPairing::answersOfOtherKindsFirst()
{
    QFETCH(QStringList, steps);
    OrderDialogFixture& f = *m_f;
    orderList = {pending(11)};
    // The centre answers only when the case says so.
    f.f.server.clearAnswer("load_userinfo");
    std::unique_ptr<ActionWindow> cancel;
    QJsonObject cancelSent;
    const auto sendCancel = [&] {
        cancel.reset(new ActionWindow(openAction(CancelAction, 11)));
        cancelSent = pressAction(f, *cancel);
    };
    if (steps.first() == QLatin1String("cancel first"))
        sendCancel();
    Form order = open(f, OrderDialogForm, 0);
    f.messages.clear();
    const QJsonObject sent = pressAndRead(f, order);
    QVERIFY(!sent.isEmpty());
    QStringList expected;
    for (const QString& step : qAsConst(steps)) {
        if (step == QLatin1String("cancel after")) {
            sendCancel();
        } else if (step == QLatin1String("push")) {
            const int loads = f.f.server.count(0, "load_userinfo");
            f.f.server.push(0, "update_user", TradeSessionFixture::userInfo());
            QVERIFY(f.f.server.waitForCommand(0, "load_userinfo", loads + 1));
        } else if (step == QLatin1String("load")) {
            KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
            f.f.server.push(0, "load_userinfo", TradeSessionFixture::userInfo());
            QVERIFY(loaded.wait(1));
        } else if (step == QLatin1String("cancel")) {
            QVERIFY(!cancelSent.isEmpty());
            f.f.server.push(0, "del_order", successTo(CancelAction, cancelSent));
            expected << QStringLiteral("撤单成功");
            QVERIFY(kelvoTestWaitFor([&] { return !cancel->window || !cancel->window->isVisible(); },
                                     kKelvoTestPatienceMs));
        } else if (step == QLatin1String("order")) {
            f.f.server.push(0, "add_order", answerTo(sent, 1));
            expected << kPlaced;
            QVERIFY(kelvoTestWaitFor([&] { return !order.dialog->isVisible(); }, kKelvoTestPatienceMs));
            QCOMPARE(order.dialog->result(), int(QDialog::Accepted));
        }
        // Until its own answer the dialog waits, its button held: no second
        // press.
        if (order.dialog->isVisible()) {
            QVERIFY2(!order.button->isEnabled(), qPrintable(step));
            QVERIFY2(waitedFor(order.dialog.get()), qPrintable(step));
        }
        QCOMPARE(f.messages.texts(), expected);
    }
    // Nothing more to tell once the account asked for comes.
    KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
    f.f.server.push(0, "load_userinfo", TradeSessionFixture::userInfo());
    QVERIFY(loaded.wait(1));
    QCOMPARE(f.messages.texts(), expected);
    QCOMPARE(ordersSent(f), 1);
}

void tst_AnswerPairing::idOfAnotherNumberingAnswers_data()
{
    QTest::addColumn<FormKind>("firstKind");
    QTest::addColumn<FormKind>("secondKind");
    QTest::newRow("a take's position id, then an order's order id") << TakeForm << OrderDialogForm;
    QTest::newRow("an order's order id, then a take's position id") << OrderDialogForm << TakeForm;
    QTest::newRow("a close's position id, then an order's order id") << CloseForm << OrderDialogForm;
    QTest::newRow("a close's position id, then a take's position id") << CloseForm << TakeForm;
}

void tst_AnswerPairing::idOfAnotherNumberingAnswers()
{
    QFETCH(FormKind, firstKind);
    QFETCH(FormKind, secondKind);
    OrderDialogFixture& f = *m_f;
    const int connection = currentConnection(f);
    // The same number in both answers: a position id for a take or a close,
    // an order id for a new order.
    const auto answerWithId = [](const QJsonObject& order) {
        QJsonObject answer = answerTo(order, 1);
        answer.insert("orderid", 4321);
        return answer;
    };
    QStringList expected;
    Form one = open(f, firstKind, 0);
    const QJsonObject first = pressAndRead(f, one);
    QVERIFY(!first.isEmpty());
    f.messages.clear();
    f.f.server.push(connection, "add_order", answerWithId(first));
    QVERIFY(kelvoTestWaitFor([&] { return !one.dialog->isVisible(); }, kKelvoTestPatienceMs));
    if (one.successTold)
        expected << kPlaced;

    Form two = open(f, secondKind, 1);
    const QJsonObject second = pressAndRead(f, two);
    QVERIFY(!second.isEmpty());
    f.f.server.push(connection, "add_order", answerWithId(second));
    QVERIFY(kelvoTestWaitFor([&] { return !two.dialog->isVisible(); }, kKelvoTestPatienceMs));
    QCOMPARE(two.dialog->result(), int(QDialog::Accepted));
    if (two.successTold)
        expected << kPlaced;
    QCOMPARE(f.messages.texts(), expected);
    QCOMPARE(ordersSent(f), 2);
}

void tst_AnswerPairing::foreignIdAnswersNothing_data()
{
    QTest::addColumn<ActionKind>("kind");
    // The answer that comes while the second window waits: the first
    // window's again, or one naming something else.
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QJsonObject>("foreign");
    QTest::newRow("stop-loss: the answer naming an answered position again") << StopLossAction << true << QJsonObject();
    QTest::newRow("stop-loss: an answer naming a position nobody changes")
        << StopLossAction << false << QJsonObject{{"result", 71}, {"clidoid", "99"}};
    QTest::newRow("stop-loss: an answer naming a position as no number")
        << StopLossAction << false << QJsonObject{{"result", 71}, {"clidoid", "8a"}};
    QTest::newRow("cancel: the answer naming a cancelled order again") << CancelAction << true << QJsonObject();
    QTest::newRow("cancel: an answer whose order id is no number")
        << CancelAction << false << QJsonObject{{"result", 13}, {"orderid", "abc"}};
    QTest::newRow("cancel: an answer naming an order nobody cancels")
        << CancelAction << false << QJsonObject{{"result", 13}, {"orderid", 99}};
    QTest::newRow("close: an answer naming a position nobody closes")
        << SingleCloseAction << false << QJsonObject{{"result", 4}, {"clidoid", "99"}};
    QTest::newRow("order: an answer naming a position as no number")
        << OrderAction << false << QJsonObject{{"result", 3}, {"clidoid", "x"}};
}

void tst_AnswerPairing::foreignIdAnswersNothing()
{
    QFETCH(ActionKind, kind);
    QFETCH(bool, repeat);
    QFETCH(QJsonObject, foreign);
    OrderDialogFixture& f = *m_f;
    orderList = {pending(11), pending(12)};
    positionList = {OrderDialogFixture::held(7), OrderDialogFixture::held(8)};
    // In order: the accounts asked for after each answer come after the
    // answers the case sends.
    f.f.server.clearAnswer("load_userinfo");
    // A stop-loss change's answer names its position.
    const auto own = [kind](const QJsonObject& request) {
        QJsonObject answer = successTo(kind, request);
        if (kind == StopLossAction)
            answer.insert("clidoid", QString::number(request.value("posid").toInt()));
        return answer;
    };

    ActionWindow one = openAction(kind, kind == CancelAction ? 11 : 7);
    const QJsonObject first = pressAction(f, one);
    QVERIFY(!first.isEmpty());
    f.f.server.push(0, one.bc, own(first));
    QVERIFY(kelvoTestWaitFor([&] { return !one.window || !one.window->isVisible(); }, kKelvoTestPatienceMs));
    f.messages.clear();

    ActionWindow two = openAction(kind, kind == CancelAction ? 12 : 8);
    const QJsonObject second = pressAction(f, two);
    QVERIFY(!second.isEmpty());
    // Handled (it asks for the account), shown nowhere: the window waits on.
    const int loads = f.f.server.count(0, "load_userinfo");
    f.f.server.push(0, two.bc, repeat ? own(first) : foreign);
    QVERIFY(f.f.server.waitForCommand(0, "load_userinfo", loads + 1));
    QCOMPARE(f.messages.texts(), QStringList());
    QVERIFY(two.window && two.window->isVisible());
    QVERIFY(!two.button->isEnabled());
    QVERIFY(waitedFor(two.window));

    f.f.server.push(0, two.bc, own(second));
    QVERIFY(kelvoTestWaitFor([&] { return !two.window || !two.window->isVisible(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), kind == CancelAction ? QStringList{QStringLiteral("撤单成功")} : two.successTold);
}

void tst_AnswerPairing::secondBatchWindowWaitsForTheFirstsCloses_data()
{
    // The first window's close was told unanswered (its connection renewed,
    // the account read again) before it was closed, or it was closed while
    // it waited.
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QString>("rowWhileWaiting");
    QTest::newRow("closed while waiting") << false << "正在平仓... / held";
    QTest::newRow("closed after its wait ran out") << true << " / ticked";
}

void tst_AnswerPairing::secondBatchWindowWaitsForTheFirstsCloses()
{
    QFETCH(bool, timedOut);
    QFETCH(QString, rowWhileWaiting);
    OrderDialogFixture& f = *m_f;
    positionList = {OrderDialogFixture::held(7)};
    // The centre holds its answers: the account asked for comes after them.
    f.f.server.clearAnswer("load_userinfo");

    QStringList expected;
    QJsonObject sent;
    {
        QPeltClient_BatCloseOutWindow window;
        window.setCloseInfo("AG01", QStringLiteral("买"), 0);
        window.show();
        QPushButton* press = window.findChild<QPushButton*>("Btn_AllEqOder");
        if (timedOut)
            pressWithShortBound(f.f.session(), kShortBoundMs, [&] {
                QTest::mouseClick(press, Qt::LeftButton);
                return 0;
            });
        else
            QTest::mouseClick(press, Qt::LeftButton);
        QVERIFY(f.f.server.waitForCommand(0, "add_order", 1));
        sent = f.f.server.requests(0).last().para;
        if (timedOut) {
            // Told; its connection ends, and the next one's account still
            // holds the position.
            QVERIFY(kelvoTestWaitFor([&] { return !f.messages.texts().isEmpty(); }, kKelvoTestPatienceMs));
            expected << kCloseNoAnswer;
            QVERIFY(renewed(f, 0));
            KelvoTest_SignalWaiter loaded(f.f.session(), &QKelvoTrade::signal_accountLoaded);
            const QJsonObject held{{"id", 7}, {"Isbuy", true}, {"mmcode", "AG01"}, {"price", 100}, {"number", 3}};
            f.f.server.push(1, "load_userinfo",
                            QJsonObject{{"user", TradeSessionFixture::kUid}, {"positionlist", QJsonArray{held}}});
            QVERIFY(loaded.wait(1));
            QCOMPARE(batchCloseRow(&window), QStringLiteral("没有回应 / ticked"));
        }
        // 取消.
        QTest::mouseClick(window.findChild<QPushButton*>("Btn_CloseAllEqOder"), Qt::LeftButton);
    }
    const int connection = currentConnection(f);

    QPeltClient_BatCloseOutWindow again;
    again.setCloseInfo("AG01", QStringLiteral("买"), 0);
    again.show();
    QCOMPARE(batchCloseRow(&again), rowWhileWaiting);
    QPushButton* press = again.findChild<QPushButton*>("Btn_AllEqOder");
    QTest::mouseClick(press, Qt::LeftButton);
    const QList<QJsonObject> closes = f.settledOrders();
    QCOMPARE(closes.size(), timedOut ? 2 : 1);

    // The answer of the close awaited comes: the row shows it, here; the
    // centre's late answer to the close told unanswered went to the
    // connection that ended.
    if (timedOut)
        f.f.server.push(0, "add_order", answerTo(sent, 3));
    f.f.server.push(connection, "add_order", answerTo(closes.last(), 1));
    QVERIFY(kelvoTestWaitFor([&] { return batchCloseRow(&again) == QStringLiteral("下单成功 / held"); },
                             kKelvoTestPatienceMs));
    QCOMPARE(f.messages.texts(), expected);
    QTest::mouseClick(press, Qt::LeftButton);
    // One press, one close.
    QCOMPARE(f.settledOrders().size(), closes.size());
    QVERIFY(!waitedFor(&again));
}

namespace {

enum BoxCase {
    // A window's answer after it closed, while another of its kind waits.
    LateWhileAnotherWaits,
    // The wait of a window runs out.
    NoAnswerInTime,
    // The connection of the request ends.
    ConnectionEnded,
    // The request's window closed and its bound ran out in the session.
    UnattendedNoAnswer,
    // A demo-account form's wait runs out.
    FormTimeOut,
};

// The host's main window: the window the trade widget sits in.
class MainWindow
{
public:
    explicit MainWindow(QKelvoTrade* session)
        : m_session(session)
    {
        m_session->setParent(&window);
        window.show();
    }
    ~MainWindow() { m_session->setParent(nullptr); }

    QWidget window;

private:
    QKelvoTrade* m_session;
};

} // namespace

Q_DECLARE_METATYPE(BoxCase)

void tst_AnswerPairing::requestBoxesGoOverTheirOwnWindow_data()
{
    QTest::addColumn<BoxCase>("box");
    // The request's window is still open when the box comes.
    QTest::addColumn<bool>("windowOpen");
    QTest::newRow("a late answer while another window of its kind waits") << LateWhileAnotherWaits << false;
    QTest::newRow("no answer in time") << NoAnswerInTime << true;
    QTest::newRow("connection ended, its window open") << ConnectionEnded << true;
    QTest::newRow("connection ended, its window closed") << ConnectionEnded << false;
    QTest::newRow("no answer in time, its window closed") << UnattendedNoAnswer << false;
    QTest::newRow("a demo-account form's time-out") << FormTimeOut << true;
}

void tst_AnswerPairing::requestBoxesGoOverTheirOwnWindow()
{
    QFETCH(BoxCase, box);
    QFETCH(bool, windowOpen);
    OrderDialogFixture& f = *m_f;
    MainWindow main(f.f.session());
    positionList = {OrderDialogFixture::held(7), OrderDialogFixture::held(8)};
    f.f.server.clearAnswer("load_userinfo");

    if (box == FormTimeOut) {
        KelvoTest_HttpResponder::Response never = KelvoTest_HttpResponder::ok("{}");
        never.delayMs = 600000;
        f.f.web.setDefaultResponse(never);
        QPointer<QPeltClient_ChangePasswordWindow> form = new QPeltClient_ChangePasswordWindow;
        form->show();
        for (const char* edit : {"m_olePasswordLineEdit", "m_newPasswordLineEdit1", "m_newPasswordLineEdit"})
            form->findChild<QLineEdit*>(edit)->setText("p");
        form->findChild<QPushButton*>("m_changePasswordPushButton")->click();
        QTimer* timer = nullptr;
        for (QTimer* each : form->findChildren<QTimer*>())
            timer = each->isActive() ? each : timer;
        QVERIFY(timer);
        timer->start(0);
        QVERIFY(kelvoTestWaitFor([&] { return !f.messages.all().isEmpty(); }, kKelvoTestPatienceMs));
        QCOMPARE(f.messages.all().size(), 1);
        QCOMPARE(f.messages.all().at(0).over.data(), static_cast<QWidget*>(form.data()));
        delete form.data();
        return;
    }

    ActionWindow one = openAction(StopLossAction, 7);
    // Without an answer its deadline comes soon, though not before its
    // window is closed.
    const bool unanswered = box == NoAnswerInTime || box == UnattendedNoAnswer;
    std::unique_ptr<RequestClockHold> hold;
    if (unanswered)
        hold = std::make_unique<RequestClockHold>();
    const QJsonObject sent = unanswered
        ? pressWithShortBound(f.f.session(), kShortBoundMs, [&] { return pressAction(f, one); })
        : pressAction(f, one);
    QVERIFY(!sent.isEmpty());
    if (!windowOpen) {
        one.window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!one.window);
    }
    QWidget* own = windowOpen ? one.window.data() : &main.window;
    f.messages.clear();
    ActionWindow two;
    switch (box) {
    case LateWhileAnotherWaits: {
        two = openAction(StopLossAction, 8);
        QVERIFY(!pressAction(f, two).isEmpty());
        f.f.server.push(0, one.bc, successTo(StopLossAction, sent));
        break;
    }
    case NoAnswerInTime:
    case UnattendedNoAnswer:
        hold.reset();
        break;
    case ConnectionEnded:
        QVERIFY(f.dropLink());
        break;
    case FormTimeOut:
        break;
    }
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages.all().isEmpty(); }, kKelvoTestPatienceMs));
    const KelvoTest_TradeMessages::Message told = f.messages.all().at(0);
    QVERIFY2(told.text.contains(QStringLiteral("止损")), qPrintable(told.text));
    QCOMPARE(told.over.data(), own);
    if (box == LateWhileAnotherWaits) {
        // Not over the window that waits, which then gets its own answer.
        QVERIFY(two.window && two.window->isVisible());
        QVERIFY(!two.button->isEnabled());
    }
}

void tst_AnswerPairing::inTimeAnswerGoesOverItsOwnWindow_data()
{
    QTest::addColumn<ActionKind>("kind");
    // The answer's result; -1 for the success of the kind.
    QTest::addColumn<int>("result");
    QTest::newRow("new order placed") << OrderAction << -1;
    QTest::newRow("new order refused") << OrderAction << 3;
    QTest::newRow("T+5 close refused") << T5CloseAction << 4;
    QTest::newRow("single close refused") << SingleCloseAction << 4;
    // The cancel's window closes on its answer: the box goes over the main
    // window.
    QTest::newRow("cancel") << CancelAction << -1;
    QTest::newRow("stop-loss changed") << StopLossAction << -1;
    QTest::newRow("stop-loss refused") << StopLossAction << 71;
    QTest::newRow("delivery done") << DeliveryAction << -1;
    QTest::newRow("delivery refused") << DeliveryAction << 2;
}

void tst_AnswerPairing::inTimeAnswerGoesOverItsOwnWindow()
{
    QFETCH(ActionKind, kind);
    QFETCH(int, result);
    OrderDialogFixture& f = *m_f;
    MainWindow main(f.f.session());
    orderList = {pending(11), pending(12)};
    positionList = {OrderDialogFixture::held(7), OrderDialogFixture::held(8)};
    f.f.server.clearAnswer("load_userinfo");

    ActionWindow one = openAction(kind, kind == CancelAction ? 11 : 7);
    const QJsonObject sent = pressAction(f, one);
    QVERIFY(!sent.isEmpty());
    QWidget* const own = kind == CancelAction ? &main.window : one.window.data();
    // The user went on in another window of the kind.
    ActionWindow two = openAction(kind, kind == CancelAction ? 12 : 8);
    two.window->activateWindow();
    f.messages.clear();
    // Where the first box goes, read while it shows (its window may close
    // right after).
    QWidget* over = nullptr;
    bool shown = false;
    f.messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (!shown)
            over = message.over.data();
        shown = true;
    });
    QJsonObject answer = successTo(kind, sent);
    if (result >= 0)
        answer.insert("result", result);
    f.f.server.push(0, one.bc, answer);
    QVERIFY(kelvoTestWaitFor([&] { return shown; }, kKelvoTestPatienceMs));
    f.messages.setOnShow({});
    QCOMPARE(over, own);
    QVERIFY(two.window && two.window->isVisible());
}

void tst_AnswerPairing::formAnswerGoesOverTheForm()
{
    OrderDialogFixture& f = *m_f;
    f.f.web.setDefaultResponse(KelvoTest_HttpResponder::ok(R"({"result":"B"})"));
    QPointer<QPeltClient_ChangePasswordWindow> form = new QPeltClient_ChangePasswordWindow;
    form->show();
    for (const char* edit : {"m_olePasswordLineEdit", "m_newPasswordLineEdit1", "m_newPasswordLineEdit"})
        form->findChild<QLineEdit*>(edit)->setText("p");
    QWidget* over = nullptr;
    bool shown = false;
    f.messages.clear();
    f.messages.setOnShow([&](const KelvoTest_TradeMessages::Message& message) {
        if (!shown)
            over = message.over.data();
        shown = true;
    });
    QWidget* const own = form.data();
    form->findChild<QPushButton*>("m_changePasswordPushButton")->click();
    QVERIFY(kelvoTestWaitFor([&] { return shown; }, kKelvoTestPatienceMs));
    f.messages.setOnShow({});
    QCOMPARE(over, own);
    delete form.data();
}
