#pragma once

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeSystem.h"
#include "QKelvoTrade.h"
#include "QPeltClient_TradeInterface.h"
#include "TradeData.h"
#include "TradeQuit.h"
#include "WindowsRecorder.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QtTest>
#include <memory>

// A trade session on loopback: web services on an HTTP responder, a trade
// server, the configuration pointing at both, recorders for the windows,
// the launcher and the quit, and the plug-in's root object made last. The
// trade data starts empty and is cleared again when the fixture goes.
class TradeSessionFixture
{
public:
    static constexpr qint64 kUid = 77;

    static QJsonArray merlist()
    {
        return QJsonArray{QJsonObject{{"mpid", 1}, {"mpcode", "AG01"}, {"mpname", "白银"}, {"mpmart", 3}},
                          QJsonObject{{"mpid", 2}, {"mpcode", "CU02"}, {"mpname", "铜"}, {"mpmart", 4}}};
    }
    static QJsonObject accepted(const QString& reason = QStringLiteral("张三,6222000011112222,0,3"))
    {
        return KelvoTest_TradeServer::loginAccepted(kUid, reason, merlist(),
                                                    QJsonArray{QJsonObject{{"mtid", 3}, {"mtname", "M3"}}});
    }
    // An account with two positions holding quantities, one without (left
    // out), one pending order, and funds.
    static QJsonObject userInfo(int firstNumber = 3)
    {
        return QJsonObject{
            {"user", kUid},
            {"price", 10000.5},
            {"status", 1},
            {"outfreezing", 1.5},
            {"orderfreezing", 2.5},
            {"positionsfreezing", 3.5},
            {"positionlist",
             QJsonArray{
                 QJsonObject{{"id", 1}, {"Isbuy", true}, {"mmcode", "AG01"}, {"price", 100}, {"number", firstNumber}},
                 QJsonObject{
                     {"id", 2}, {"Isbuy", false}, {"mmcode", "CU02"}, {"price", 50}, {"number", 0}, {"bjnumber", 0}},
                 QJsonObject{{"id", 3}, {"Isbuy", false}, {"mmcode", "CU02"}, {"price", 51}, {"number", 2}}}},
            {"orderlist", QJsonArray{QJsonObject{{"id", 11}, {"mmcode", "AG01"}, {"number", 2}, {"oddnumber", 2}}}}};
    }

    static void clearTradeData()
    {
        merpMap.clear();
        martMap.clear();
        merpDInfoMap.clear();
        priceMap.clear();
        hostMerpMap.clear();
        orderList.clear();
        positionList.clear();
        bankRoll = BankRoll();
        availableFunds = 0;
        heldTotal = 0;
        cpUserName.clear();
    }

    TradeSessionFixture()
        : TradeSessionFixture(KelvoTest_TradeConfig::Options())
    {
    }
    explicit TradeSessionFixture(const KelvoTest_TradeConfig::Options& options)
        : config(server.port(), web, options)
    {
        clearTradeData();
        web.setResponse(KelvoTest_TradeConfig::kMerpPropertyTarget,
                        KelvoTest_HttpResponder::ok(R"({"mer":[{"SMid":5,"SMMcode":"AG01","SMName":"银条"}]})"));
        web.setResponse(userNameTarget("user1"), KelvoTest_HttpResponder::ok("Name1"));
        web.setResponse(orderCountTarget("user1"),
                        KelvoTest_HttpResponder::ok(R"({"MList":[{"MPCode":"AG01","DCount":5,"CCount":2}]})"));
        server.setAnswer("login", accepted());
        server.setAnswer("load_userinfo", userInfo());
        setTradeHostQuit([this] { ++quits; });
        root.reset(new KelvoTradeSystem(ui));
        QObject::connect(root.get(), &ITradeInf::signal_CmdResponse, [this](int cmd, QVariant paras) {
            responses.append({cmd, paras.toList()});
        });
    }
    ~TradeSessionFixture()
    {
        root.reset();
        setTradeHostQuit({});
        clearTradeData();
    }

    static QString userNameTarget(const QString& user)
    {
        return KelvoTest_TradeConfig::kUserNameTarget + "Username=" + user;
    }
    static QString orderCountTarget(const QString& user)
    {
        return KelvoTest_TradeConfig::kOrderCountTarget + "flag=25&logname=" + user;
    }

    QKelvoTrade* session() const { return root->session(); }

    // CmdLogin through the root; the answers that came within the time.
    QList<QVariantList> login(const QString& user = QStringLiteral("user1"), const QString& password = "p1")
    {
        KelvoTest_SignalWaiter answers(root.get(), &ITradeInf::signal_LoginResponse);
        root->sendCommand(CmdLogin, QVariantList{user, password});
        answers.wait(1, kKelvoTestPatienceMs);
        if (session()->link()) {
            session()->link()->setReconnectSecs(0);
            session()->link()->setReconnectStepMs(1);
        }
        QList<QVariantList> all;
        for (int i = 0; i < answers.count(); ++i)
            all.append(answers.at(i));
        return all;
    }
    // Logs in and waits for the account's first load to be answered.
    bool loginAndLoad(const QString& user = QStringLiteral("user1"))
    {
        KelvoTest_SignalWaiter loads(session(), &QKelvoTrade::signal_bankRollChange);
        const QList<QVariantList> answers = login(user);
        return answers.size() == 1 && answers.at(0).value(0).toInt() == 0 && loads.wait(1, kKelvoTestPatienceMs);
    }

    // Takes the trade server down, its connection with it; the link tries
    // again every 50 steps of 1 ms and is refused until linkBack(). True
    // once the link is down. linkBack() lets the server listen again and
    // waits until the link stands again, logged in and its account asked
    // for.
    bool cutLink()
    {
        QPeltClient_TradeInterface* link = session()->link();
        link->setReconnectSecs(50);
        server.server().suspend();
        return QTest::qWaitFor([link] { return !link->isConnected(); }, kKelvoTestPatienceMs);
    }
    bool linkBack()
    {
        QPeltClient_TradeInterface* link = session()->link();
        const int connections = server.server().connectionCount();
        return server.server().resume()
            && QTest::qWaitFor([&] { return link->isConnected() && server.server().connectionCount() > connections; },
                               kKelvoTestPatienceMs)
            && server.waitForCommand(connections, QStringLiteral("load_userinfo"));
    }
    // Requests of bc on every connection so far.
    int sentCount(const QString& bc)
    {
        int count = 0;
        for (int connection = 0; connection < server.server().connectionCount(); ++connection)
            count += server.count(connection, bc);
        return count;
    }

    // The whole trade log of the run.
    static QString tradeLog()
    {
        QString text;
        QDirIterator files(DirBase::path() + "log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                text += GbkCodec::toUnicode(file.readAll());
        }
        return text;
    }

    // The texts shown through the host (RespMessage), in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& response : responses) {
            if (response.first == RespMessage)
                texts.append(response.second.value(0).toString());
        }
        return texts;
    }

    KelvoTest_HttpResponder web;
    KelvoTest_TradeServer server;
    KelvoTest_TradeConfig config;
    WindowsRecorder ui;
    KelvoTest_LauncherRecorder launcher;
    int quits = 0;
    QList<QPair<int, QVariantList>> responses;
    std::unique_ptr<KelvoTradeSystem> root;
};
