#pragma once

#include "KelvoTest_TradeMessages.h"
#include "KelvoTest_WaitFor.h"
#include "OrderContract.h"
#include "QPeltClient_TradeInterface.h"
#include "TradeSessionFixture.h"
#include "TradeSettings.h"

#include <QList>

// A logged-in trade session on loopback for the order dialogs: AG01 白银
// (two decimals) quoted at bid 100.03 / ask 100.05 with two varieties,
// CU02 铜 without varieties, and a second 白银 (AG09) of its own price.
// Messages and questions are recorded (answered yes unless queued), and the
// contract step is recorded and answered with contractAnswer.
class OrderDialogFixture
{
public:
    struct Contract
    {
        QString prefix;
        int smId = 0;
        IndentureInfo info;
    };

    // Position `id`: three AG01 bought at 100.
    static CPositionsDTO held(int id)
    {
        CPositionsDTO p;
        p.id = id;
        p.mmcode = QStringLiteral("AG01");
        p.number = 3;
        p.price = 100;
        p.Isbuy = true;
        p.commodity = 5;
        p.time = QStringLiteral("2024-03-01 10:00:00");
        return p;
    }

    OrderDialogFixture()
        : messages(f.root.get())
    {
        ok = f.loginAndLoad();
        // The login's order delay (3 steps) would make every press wait on
        // its timer; the tests of the delay set one of their own.
        f.session()->orderDelay = 0;
        // The merchandise details arrive on their own; wait, then set ours.
        ok = ok
            && kelvoTestWaitFor([this] { return !merpDInfoMap.isEmpty() && !f.session()->dayOrderCounts.isEmpty(); },
                                kKelvoTestPatienceMs);
        setTradeData();
        setContractRunner([this](QWidget*, const QString& prefix, int smId, const IndentureInfo& info) {
            contracts.append({prefix, smId, info});
            return contractAnswer;
        });
    }
    ~OrderDialogFixture()
    {
        setContractRunner({});
        CompanyName.clear();
    }

    static CMerpDTO merp(const QString& code, const QString& name)
    {
        CMerpDTO m;
        m.mpcode = code;
        m.mpname = name;
        m.mpmart = 3;
        m.mpamount = 1;
        m.mpprecision = 2;
        m.mppicstep = 0.01;
        m.mpxchange = 1;
        m.ucgldccalebuy = 1000;
        m.ucgldealcostbuy = 0.5;
        m.ucgldccalesell = 1000;
        m.ucgldealcostsell = 0.5;
        return m;
    }
    static void quote(const QString& code, float bid, float ask)
    {
        QSharedPointer<tPriceDataT> q(new tPriceDataT);
        q->flag = 1;
        q->code = code;
        q->levelsA[0].price = bid;
        q->levelsB[0].price = ask;
        q->markPrice = bid;
        priceMap.insert(code, q);
    }
    static MerpDInfo detail(int id, const QString& code, const QString& name)
    {
        MerpDInfo d;
        d.SMid = id;
        d.SMMcode = code;
        d.SMName = name;
        d.MUName = QStringLiteral("加工商") + QString::number(id);
        d.SMCost = 1.5;
        d.SACost = 20;
        d.SQCost = -3;
        d.SPCost = 0.25;
        d.SDDays = 7;
        d.SPPack = QStringLiteral("箱装");
        d.SQQuality = QStringLiteral("99.99");
        d.SAAddr = QStringLiteral("上海");
        d.SMDescription = QStringLiteral("描述");
        return d;
    }
    static void setTradeData()
    {
        merpMap.clear();
        merpMap.insert("AG01", merp("AG01", "白银"));
        merpMap.insert("AG09", merp("AG09", "白银"));
        merpMap.insert("CU02", merp("CU02", "铜"));
        priceMap.clear();
        quote("AG01", 100.03f, 100.05f);
        quote("AG09", 7.5f, 7.6f);
        merpDInfoMap.clear();
        merpDInfoMap.insert(5, detail(5, "AG01", "银条"));
        merpDInfoMap.insert(6, detail(6, "AG01", "银锭"));
        merpDInfoMap.insert(9, detail(9, "AG09", "银粒"));
        positionList.clear();
        orderList.clear();
    }

    // The add_order requests the server has read, connection after
    // connection.
    QList<QJsonObject> orders()
    {
        QList<QJsonObject> sent;
        for (int connection = 0; connection < f.server.server().connectionCount(); ++connection) {
            for (const KelvoTest_TradeServer::Request& request : f.server.requests(connection)) {
                if (request.bc == QLatin1String("add_order"))
                    sent.append(request.para);
            }
        }
        return sent;
    }
    // The add_orders once every request sent so far has arrived: a fence
    // request follows them on the link's connection, the last accepted.
    QList<QJsonObject> settledOrders()
    {
        const int connection = f.server.server().connectionCount() - 1;
        const int fences = f.server.count(connection, QStringLiteral("fence"));
        f.session()->orderSelect(QStringLiteral("fence"), QString(), 1);
        f.server.waitForCommand(connection, QStringLiteral("fence"), fences + 1, kKelvoTestPatienceMs);
        return orders();
    }
    // Drops the session's trade connection and keeps the link down for the
    // presses that follow, until f.linkBack(); true once the link is down.
    bool dropLink() { return f.cutLink(); }
    // The session's answer to an add_order.
    void answer(int result) { f.server.push(0, "add_order", QJsonObject{{"result", result}}); }

    TradeSessionFixture f;
    KelvoTest_TradeMessages messages;
    QList<Contract> contracts;
    bool contractAnswer = true;
    bool ok = false;
};
