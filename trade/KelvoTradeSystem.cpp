/*
 * Turns the host's numbered commands into calls on the trade session, the shared price and
 * commodity maps and the plug-in's windows, and passes the session's signals back to the host.
 * sendCommand is the way in: it unpacks the argument list and picks a handler. Prices go into
 * priceMap and are then announced through the session, while an order command rebuilds hostMerpMap
 * before its dialog opens. Questions and login answers travel the other way as signals. The two
 * widgets are held by QPointer, so they are tested before use, since a host page may already have
 * destroyed them.
 */
#include "KelvoTradeSystem.h"

#include "CTradeConfig.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "KelvoTrade_ViewWindows.h"
#include "QKelvoTrade.h"
#include "TopMostParent.h"
#include "TradeData.h"
#include "TradeLog.h"

#include <QDebug>
#include <QThread>
#include <QWidget>

namespace {

// The windows the plug-in ships; they make only widgets, which their pages
// own, so one set serves every root for the rest of the run.
KelvoTrade_Windows& pluginWindows()
{
    static KelvoTrade_ViewWindows windows;
    return windows;
}

} // namespace

KelvoTradeSystem::KelvoTradeSystem(QObject* parent)
    : KelvoTradeSystem(pluginWindows(), parent)
{
}

KelvoTradeSystem::KelvoTradeSystem(KelvoTrade_Windows& windows, QObject* parent)
    : ITradeInf(parent)
    , m_windows(windows)
{
    openTradeLog();
    // Created without a parent on purpose: the destructor takes a parent to mean that the host has
    // placed the widget and owns it.
    m_trade = new QKelvoTrade(windows, nullptr);
    m_classWindow = m_windows.createMerpClassWindow();
    // The session's responses go on to the host unchanged.
    connect(m_trade, &QKelvoTrade::siganl_SendCmd, this, &ITradeInf::signal_CmdResponse);
    connect(m_trade, &QKelvoTrade::signal_LoginAnswer, this, &KelvoTradeSystem::answerLogin);
    connect(m_trade, &QKelvoTrade::signal_NetStateChanged, this, &ITradeInf::signal_NetStateChanged);
    connect(m_trade, &QKelvoTrade::signal_ReconnectTimer, this, &ITradeInf::signal_ReconnectTimer);
    connect(m_trade, &QKelvoTrade::signal_Reconnect, this, &ITradeInf::signal_Reconnect);
    // The answer is written through the pointer before the signal returns,
    // on the GUI thread both objects live on.
    connect(
        m_trade, &QKelvoTrade::signal_Message, this,
        [this](const QString& text, bool question, bool* answer, QWidget* over) {
            Q_ASSERT_X(QThread::currentThread() == thread() && m_trade->thread() == thread(), "KelvoTradeSystem",
                       "a question from another thread");
            *answer = showMessage(text, question, over);
        },
        Qt::DirectConnection);
}

// The QPointers are null if a host page has already destroyed its widget, so nothing is deleted
// twice.
KelvoTradeSystem::~KelvoTradeSystem()
{
    // Widgets the host placed belong to its pages now.
    if (m_classWindow && !m_classWindow->parent())
        delete m_classWindow;
    if (m_trade && !m_trade->parent())
        delete m_trade;
}

// A paras that holds no list becomes an empty list, and the handlers read missing entries with
// value(), which yields an invalid QVariant and so an empty string or 0. Unknown command numbers
// are ignored.
void KelvoTradeSystem::sendCommand(int cmd, QVariant paras)
{
    const QVariantList list = paras.toList();
    switch (cmd) {
    case CmdLogin:
        login(list);
        break;
    case CmdCancelLogin:
        writeTradeLog(QStringLiteral("<<--下发取消登录命令--->>"));
        if (m_trade)
            m_trade->dropLink();
        break;
    case CmdOpenTrade:
        openTradeDialog(list, false);
        break;
    case CmdPriceData:
        applyPriceData(list);
        break;
    case CmdShowMerpClass:
        if (m_classWindow)
            m_windows.showMerpClass(m_classWindow, list.value(0).toString());
        break;
    case CmdSimulantApply:
        if (m_trade)
            m_trade->openSimulantApply();
        break;
    case CmdAccountPage:
        if (m_trade)
            m_trade->openAccountPage();
        break;
    case CmdQuickTrade:
        openTradeDialog(list, true);
        break;
    default:
        break;
    }
}

QWidget* KelvoTradeSystem::widgetFor(QWidget*, int which)
{
    if (which == 1)
        return m_classWindow;
    return m_trade;
}

QKelvoTrade* KelvoTradeSystem::session() const
{
    return m_trade;
}

bool KelvoTradeSystem::isTestUser()
{
    return CTradeConfig::isTestUser();
}

// The position in the list tells the host what an entry is: text at 0, the answer pointer at 1,
// the widget at 2. A plain message over a widget therefore carries an invalid QVariant at 1 to
// keep the widget at 2. Without a question the result is true.
bool KelvoTradeSystem::showMessage(const QString& text, bool question, QWidget* over)
{
    QVariantList list{text};
    // The host gets the address of this local, so it must write before the emit returns; a queued
    // connection would write to a dead stack frame.
    bool answer = true;
    if (question)
        list.append(QVariant::fromValue(static_cast<void*>(&answer)));
    if (over) {
        if (!question)
            list.append(QVariant());
        list.append(QVariant::fromValue(static_cast<QObject*>(over)));
    }
    emit signal_CmdResponse(RespMessage, list);
    return question ? answer : true;
}

// Takes both the session's login answers and the failure that login() finds itself, so the host
// sees one kind of response.
void KelvoTradeSystem::answerLogin(int code, const QString& text)
{
    emit signal_LoginResponse(code, QVariant(text));
}

// Entry 0 is the user, by which the server is chosen, and entry 1 goes to the session unchanged.
// If no server is found, code 1 is answered at once and the session's login is not called.
void KelvoTradeSystem::login(const QVariantList& list)
{
    writeTradeLog(QStringLiteral("<<--下发登录命令--->>"));
    if (!m_trade)
        return;
    const QString user = list.value(0).toString();
    ServerEntry server;
    if (!m_trade->tradeConfig().chooseServer(user, server)) {
        qCDebug(lcTrade) << "获取服务地址失败";
        // The host's login dialog waits for an answer.
        answerLogin(1, QStringLiteral("获取服务地址失败"));
        return;
    }
    qCDebug(lcTrade) << "get svr addrs " << server.AcName << server.Ip << server.Port;
    // The port is kept as text; toInt() gives 0 when it is not a number.
    m_trade->login(user, list.value(1).toString(), server.Port.toInt(), server.Ip);
}

void KelvoTradeSystem::applyPriceData(const QVariantList& list)
{
    // The size is tested first because at() requires a valid index. A list one entry short of
    // PD_EntryCount is still accepted.
    if (list.size() < PD_EntryCount - 1 || list.at(PD_Code).userType() != QMetaType::QString)
        return;
    const QString code = list.at(PD_Code).toString();
    if (code.isEmpty())
        return;
    auto price = [&list](int i) { return float(list.at(i).toDouble()); };
    auto volume = [&list](int i) { return list.at(i).toInt(); };

    // operator[] adds a null pointer for a new code, and the reference lets reset() fill the map's
    // own slot. Later quotes overwrite the same record, so holders of the shared pointer see the
    // new values.
    QSharedPointer<tPriceDataT>& record = priceMap[code];
    if (!record) {
        record.reset(new tPriceDataT);
        record->flag = 1;
        record->code = code;
    }
    record->priceA = price(PD_Price9);
    record->priceB = price(PD_Price15);
    record->levelsA[0] = {volume(PD_Volume8), price(PD_Price9)};
    record->levelsA[1] = {volume(PD_Volume10), price(PD_Price11)};
    record->levelsA[2] = {volume(PD_Volume12), price(PD_Price13)};
    record->levelsB[0] = {volume(PD_Volume14), price(PD_Price15)};
    record->levelsB[1] = {volume(PD_Volume16), price(PD_Price17)};
    record->levelsB[2] = {volume(PD_Volume18), price(PD_Price19)};
    record->markPrice = price(PD_LastPrice);
    // Announced last, so that slots reading priceMap find the whole record updated.
    if (m_trade)
        m_trade->emitQuoteSignals(code);
}

// Entry 0 is the market, entry 1 the code, and the rest are code and name pairs. With {3, "A",
// ["A", "Name"], ["B"]}, A is stored with market 3 and B is skipped for lack of a name.
// hostMerpMap is replaced even if the dialog is then refused.
void KelvoTradeSystem::openTradeDialog(const QVariantList& list, bool quick)
{
    hostMerpMap.clear();
    const int marketNumber = list.value(0).toInt();
    const QString code = list.value(1).toString();
    for (int i = 2; i < list.size(); ++i) {
        const QStringList entry = list.at(i).toStringList();
        if (entry.size() < 2)
            continue;
        CMerpDTO merp;
        merp.mpcode = entry.at(0);
        merp.mpname = entry.at(1);
        merp.mpmart = marketNumber;
        hostMerpMap.insert(merp.mpcode, merp);
    }

    // The right to trade is judged by merpMap, not by the list the host has just sent.
    if (!merpMap.contains(code)) {
        showMessage(QStringLiteral("用户对应市场的交易权限没有找到，请联系代理商！"), false);
        return;
    }

    KelvoTrade_Windows::OrderDialog dialog;
    dialog.parent = topMostParent(m_trade);
    dialog.code = code;
    dialog.orderKind = 0;
    if (quick) {
        // The first entry with this code wins; without a match smId and detail keep their
        // defaults.
        for (const MerpDInfo& detail : qAsConst(merpDInfoMap)) {
            if (detail.SMMcode == code) {
                dialog.smId = detail.SMid;
                dialog.detail = detail.SMName;
                break;
            }
        }
        // If the host's list lacks the code, value() returns a default entry and the dialog opens
        // with that entry's name and market.
        const CMerpDTO entry = hostMerpMap.value(code);
        dialog.kind = KelvoTrade_Windows::QPeltClient_QuickTradeWindow;
        dialog.name = entry.mpname;
        dialog.market = entry.mpmart;
    } else {
        dialog.name = merpMap.value(code).mpname;
        dialog.market = marketNumber;
        if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_MEROC)) {
            dialog.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
            dialog.style = 1;
            dialog.flag = 0;
        } else {
            dialog.kind = KelvoTrade_Windows::KelvoTradeWindow;
        }
    }
    m_windows.runOrderDialog(dialog);
}
