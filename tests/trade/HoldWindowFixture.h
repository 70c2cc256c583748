#pragma once

#include "KelvoTrade_HoldTable.h"
#include "QPeltClient_HoldWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"
#include "TradeSessionFixture.h"

#include <QPushButton>
#include <QTableWidget>

// A trade session (root with recorded windows) and the trade data the
// holdings tables read: merchandise AG01 (10 a lot, prices with 2 decimals)
// and CU02 alike, their details (SMid 5 with 30 delivery days, SMid 6
// without), and the server's time.
// Tables are built inside the configuration's load, as the session does.
class HoldWindowFixture : public TradeSessionFixture
{
public:
    static constexpr const char* kServerTime = "2024-03-06 09:00:00";

    explicit HoldWindowFixture(const KelvoTest_TradeConfig::Options& options = KelvoTest_TradeConfig::Options())
        : TradeSessionFixture(options)
    {
        CMerpDTO ag;
        ag.mpid = 1;
        ag.mpcode = QStringLiteral("AG01");
        ag.mpname = QStringLiteral("白银");
        ag.mpamount = 10;
        ag.mpprecision = 2;
        merpMap.insert(ag.mpcode, ag);
        CMerpDTO cu = ag;
        cu.mpid = 2;
        cu.mpcode = QStringLiteral("CU02");
        cu.mpname = QStringLiteral("铜");
        merpMap.insert(cu.mpcode, cu);
        MerpDInfo detail;
        detail.SMid = 5;
        detail.SMName = QStringLiteral("银条");
        detail.SDDays = 30;
        merpDInfoMap.insert(detail.SMid, detail);
        detail.SMid = 6;
        detail.SMName = QStringLiteral("铜板");
        detail.SDDays = 0;
        merpDInfoMap.insert(detail.SMid, detail);
        session()->serverTimeText = QString::fromLatin1(kServerTime);
        session()->serverTimeTakenAt = QKelvoTrade::steadyMsecs();
    }

    template <class Window>
    std::unique_ptr<Window> window()
    {
        config.config().loadDocument();
        std::unique_ptr<Window> made(new Window);
        config.config().releaseDocument();
        return made;
    }

    // The three holdings tables, by class name.
    static QStringList holdTables()
    {
        return {"QTradeHoldWindow", "QPeltClient_HoldWindow", "QPeltClient_ValueInsuredPositionWindow"};
    }
    std::unique_ptr<KelvoTrade_HoldTable> holdTable(const QString& name)
    {
        if (name == QLatin1String("QTradeHoldWindow"))
            return window<QTradeHoldWindow>();
        if (name == QLatin1String("QPeltClient_HoldWindow"))
            return window<QPeltClient_HoldWindow>();
        return window<QPeltClient_ValueInsuredPositionWindow>();
    }

    // Ids among 1 to 300 that leave a list, by how they lie: every third
    // (scattered), a block, three and none.
    static QList<QPair<QString, QList<int>>> leavingIds()
    {
        QList<int> scattered;
        for (int id = 1; id <= 300; id += 3)
            scattered.append(id);
        QList<int> block;
        for (int id = 101; id <= 200; ++id)
            block.append(id);
        return {{"every third", scattered}, {"a block", block}, {"three", {1, 150, 300}}, {"none", {}}};
    }

    static void quote(const QString& code, float markPrice)
    {
        QSharedPointer<tPriceDataT>& record = priceMap[code];
        if (!record)
            record.reset(new tPriceDataT);
        record->markPrice = markPrice;
    }

    static CPositionsDTO position(int id, int number, double bjnumber = 0, const QString& code = "AG01")
    {
        CPositionsDTO p;
        p.id = id;
        p.mmcode = code;
        p.number = number;
        p.bjnumber = bjnumber;
        p.price = 10;
        p.firstprice = 10;
        p.time = QStringLiteral("2024-03-01 10:00:00");
        p.commodity = 5;
        p.musername = QStringLiteral("u%1").arg(id);
        return p;
    }

    // The session shows the list as a quote or an account reply would.
    void show(const QList<CPositionsDTO>& list)
    {
        positionList = list;
        session()->emitListSignals();
    }

    // The text of the row's cell in column ("" without item or column).
    static QString cell(const KelvoTrade_HoldTable& window, int row, KelvoTrade_HoldTable::Column column)
    {
        const int index = window.column(column);
        const QTableWidgetItem* item = index < 0 ? nullptr : window.table()->item(row, index);
        return item ? item->text() : QString();
    }

    static QPushButton* button(const KelvoTrade_HoldTable& window, int row, KelvoTrade_HoldTable::Column column)
    {
        const int index = window.column(column);
        return index < 0 ? nullptr : qobject_cast<QPushButton*>(window.table()->cellWidget(row, index));
    }
};
