#include "TradeSessionFixture.h"

#include "KelvoTest_WaitFor.h"
#include "QPeltClient_OrderWindow.h"
#include "QTradeHoldWindow.h"
#include "TradeSettings.h"

#include <QFile>
#include <QLayout>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

class tst_TradeWidget : public QObject
{
    Q_OBJECT

private slots:
    void tabsFollowOtherFun_data();
    void tabsFollowOtherFun();
    void riskLabel_data();
    void riskLabel();
    void styleAndMerchandiseDetails();
    void userNameAfterLogin_data();
    void userNameAfterLogin();
    void openOrderDialog_data();
    void openOrderDialog();
    void emptyAddressesSendNothing();
    void placeholdersStandInForTheWindows();
    void shippedViewsFollowTheAccount_data();
    void shippedViewsFollowTheAccount();
    void aNewLoginShowsOnlyItsAccount();

private:
    static std::unique_ptr<TradeSessionFixture> fixture(const QString& companyName, const QString& otherFun)
    {
        KelvoTest_TradeConfig::Options options;
        options.companyName = companyName;
        options.otherFun = otherFun;
        return std::make_unique<TradeSessionFixture>(options);
    }
};

void tst_TradeWidget::tabsFollowOtherFun_data()
{
    QTest::addColumn<QString>("otherFun");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<QList<int>>("pages");

    using Ui = KelvoTrade_Windows;
    QTest::newRow("OtherFun 1: one holdings tab")
        << "1" << QStringList{"挂牌信息", "持仓信息", "资金信息"} << "资金信息"
        << QList<int>{Ui::OrderWindow, Ui::BankrollWindow, Ui::MergedHoldWindow} << QList<int>{0, 2, 1};
    QTest::newRow("OtherFun 0: four tabs")
        << "0" << QStringList{"挂牌信息", "未保价订单", "保价订单", "资金信息"} << "保价订单"
        << QList<int>{Ui::OrderWindow, Ui::BankrollWindow, Ui::HoldWindow, Ui::ValueInsuredPositionWindow}
        << QList<int>{0, 3, 1, 2};
    QTest::newRow("any other value: four tabs")
        << "2" << QStringList{"挂牌信息", "未保价订单", "保价订单", "资金信息"} << "保价订单"
        << QList<int>{Ui::OrderWindow, Ui::BankrollWindow, Ui::HoldWindow, Ui::ValueInsuredPositionWindow}
        << QList<int>{0, 3, 1, 2};
}

void tst_TradeWidget::tabsFollowOtherFun()
{
    QFETCH(QString, otherFun);
    QFETCH(QStringList, tabs);
    QFETCH(QString, current);
    QFETCH(QList<int>, views);
    QFETCH(QList<int>, pages);

    const auto f = fixture("wd", otherFun);
    QKelvoTrade* trade = f->session();
    QCOMPARE(trade->objectName(), QStringLiteral("QKelvoTrade"));
    QTabWidget* tabWidget = trade->findChild<QTabWidget*>("tabWidget");
    QVERIFY(tabWidget);
    QStringList texts;
    for (int i = 0; i < tabWidget->count(); ++i)
        texts.append(tabWidget->tabText(i));
    QCOMPARE(texts, tabs);
    QCOMPARE(tabWidget->tabText(tabWidget->currentIndex()), current);

    // Each view sits in its page's layout.
    QCOMPARE(f->ui.views.size(), views.size());
    for (int i = 0; i < views.size(); ++i) {
        QCOMPARE(int(f->ui.views.at(i).first), views.at(i));
        QWidget* page = f->ui.views.at(i).second;
        QCOMPARE(page, tabWidget->widget(pages.at(i)));
        QWidget* view = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
        QVERIFY(view);
        QVERIFY(page->layout()->indexOf(view) >= 0 || page->layout()->itemAt(0)->layout()->indexOf(view) >= 0);
    }
}

void tst_TradeWidget::riskLabel_data()
{
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<QString>("otherFun");
    QTest::addColumn<bool>("visible");
    QTest::newRow("jx shows it") << "jx"
                                 << "0" << true;
    QTest::newRow("jx with OtherFun 1 hides it") << "jx"
                                                 << "1" << false;
    QTest::newRow("wd hides it") << "wd"
                                 << "0" << false;
    QTest::newRow("qz hides it") << "qz"
                                 << "0" << false;
}

void tst_TradeWidget::riskLabel()
{
    QFETCH(QString, companyName);
    QFETCH(QString, otherFun);
    QFETCH(bool, visible);

    const auto f = fixture(companyName, otherFun);
    QKelvoTrade* trade = f->session();
    QLabel* label = trade->findChild<QLabel*>("lab_risk");
    QVERIFY(label);
    QCOMPARE(label, f->ui.riskLabel.data());
    QCOMPARE(label->text(), QStringLiteral("风险率"));
    QCOMPARE(label->isVisibleTo(trade), visible);

    // Every position change recomputes it.
    trade->emitListSignals();
    QCOMPARE(f->ui.riskLabel->changes, 1);
    emit trade->signal_positionListChange(positionList);
    QCOMPARE(f->ui.riskLabel->changes, 2);
}

void tst_TradeWidget::styleAndMerchandiseDetails()
{
    const auto f = fixture("wd", "0");
    QFile style(":/trade0/myStyle.qss");
    QVERIFY(style.open(QIODevice::ReadOnly));
    QVERIFY(!f->session()->styleSheet().isEmpty());
    QCOMPARE(f->session()->styleSheet(), QString::fromLatin1(style.readAll()));

    // The merchandise details are asked for once, at construction.
    QVERIFY(QTest::qWaitFor([] { return !merpDInfoMap.isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(merpDInfoMap.keys(), QList<qint32>{5});
    QCOMPARE(merpDInfoMap.value(5).SMName, QStringLiteral("银条"));
    QCOMPARE(f->web.requests().count(KelvoTest_TradeConfig::kMerpPropertyTarget), 1);
}

void tst_TradeWidget::userNameAfterLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cpUserName");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("a user takes the service's name") << "user1"
                                                     << "user1" << 200 << "Name1" << QList<int>{3};
    QTest::newRow("the name percent-encoded in the query") << "a&b 用"
                                                           << "a%26b%20%E7%94%A8" << 200 << "Name1" << QList<int>{3};
    QTest::newRow("a test user is Zn524 whatever it says") << "moni01"
                                                           << "moni01" << 200 << "Zn524" << QList<int>{3};
    QTest::newRow("an error page is no name") << "user1"
                                              << "user1" << 500 << "" << QList<int>{};
}

void tst_TradeWidget::userNameAfterLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, cpUserName);
    QFETCH(QList<int>, counts);

    const auto f = fixture("wd", "0");
    for (const QString& target :
         {TradeSessionFixture::userNameTarget(query), TradeSessionFixture::orderCountTarget(query)}) {
        KelvoTest_HttpResponder::Response response = target.contains("cpname")
            ? KelvoTest_HttpResponder::ok("Name1")
            : KelvoTest_HttpResponder::ok(R"({"MList":[{"MPCode":"AG01","DCount":5,"CCount":2}]})");
        response.status = status;
        f->web.setResponse(target, response);
    }
    ::cpUserName = "before";
    f->session()->dayOrderCounts.insert("OLD", 1);
    QVERIFY(f->loginAndLoad(user));
    QVERIFY(QTest::qWaitFor([&] { return f->web.requests().size() >= 3; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return ::cpUserName != "before" && !f->session()->dayOrderCounts.contains("OLD"); },
                            kKelvoTestPatienceMs));
    QCOMPARE(::cpUserName, cpUserName);
    QCOMPARE(f->session()->dayOrderCounts.values(), counts);
}

void tst_TradeWidget::openOrderDialog_data()
{
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<bool>("meroc");
    QTest::addColumn<bool>("t5Close");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("kind");

    using Ui = KelvoTrade_Windows;
    QTest::newRow("wd closes with the close dialog")
        << "wd" << true << false << false << int(Ui::QPeltClient_PingCanWindow);
    QTest::newRow("wd T+5 with the configured dialog")
        << "wd" << true << true << false << int(Ui::QPeltClient_TradeWindow);
    QTest::newRow("wd with flag and 0x2 clear") << "wd" << false << false << true << int(Ui::KelvoTradeWindow);
    QTest::newRow("vq with 0x2 set") << "vq" << true << false << false << int(Ui::QPeltClient_TradeWindow);
    QTest::newRow("vq with 0x2 clear") << "vq" << false << true << true << int(Ui::KelvoTradeWindow);
}

void tst_TradeWidget::openOrderDialog()
{
    QFETCH(QString, companyName);
    QFETCH(bool, meroc);
    QFETCH(bool, t5Close);
    QFETCH(bool, flag);
    QFETCH(int, kind);

    const auto f = fixture(companyName, "0");
    f->config.config().setFlag(F_USE_MEROC, meroc);
    CMerpDTO merp;
    merp.mpcode = "AG01";
    merp.mpname = "白银";
    merp.mpmart = 3;
    merpMap.insert(merp.mpcode, merp);

    QWidget window;
    QWidget* holdings = new QWidget(new QWidget(&window));
    QKelvoTrade* trade = f->session();
    trade->openOrderDialog(holdings, t5Close, 1, "NONE", 1, 4, 1234, 2, flag, "平仓");
    QVERIFY(f->ui.dialogs.isEmpty());

    trade->openOrderDialog(holdings, t5Close, 1, "AG01", 1, 4, 1234, 2, flag, "平仓");
    QCOMPARE(f->ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = f->ui.dialogs.at(0);
    QCOMPARE(int(dialog.kind), kind);
    QCOMPARE(dialog.parent, &window);
    QCOMPARE(dialog.code, QStringLiteral("AG01"));
    QCOMPARE(dialog.name, QStringLiteral("白银"));
    QCOMPARE(dialog.market, 3);
    QCOMPARE(dialog.orderKind, 1);
    QCOMPARE(dialog.maxNumber, 4);
    QCOMPARE(dialog.positionId, 1234);
    QCOMPARE(dialog.buyPosition, 1);
    QCOMPARE(dialog.address, 2);
    QCOMPARE(dialog.t5Close, t5Close);
    QVERIFY(dialog.detail.isEmpty());
    if (kind == KelvoTrade_Windows::QPeltClient_TradeWindow) {
        QCOMPARE(dialog.style, 0);
        QCOMPARE(dialog.flag, flag ? 1 : 0);
        QCOMPARE(dialog.text, QStringLiteral("平仓"));
    }
}

void tst_TradeWidget::emptyAddressesSendNothing()
{
    KelvoTest_TradeConfig::Options options;
    options.webServices = false;
    TradeSessionFixture f(options);
    QVERIFY(f.loginAndLoad());
    f.root->sendCommand(CmdAccountPage, QVariantList());
    // Only the server list's version file is asked for.
    QVERIFY(QTest::qWaitFor([&] { return !f.web.requests().isEmpty(); }, kKelvoTestPatienceMs));
    QTest::qWait(200);
    QCOMPARE(f.web.requests(), QStringList{KelvoTest_TradeConfig::kVersionTarget});
    QVERIFY(f.launcher.urls.isEmpty());
}

void tst_TradeWidget::shippedViewsFollowTheAccount_data()
{
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<QString>("otherFun");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("riskLine");
    // The pending-order table lists the account's one order.
    QTest::newRow("two holdings tabs")
        << "wd" << "0" << QStringList{"m_positionTableWidget", "m_orderTableWidget", "m_ValuepositionTableWidget"}
        << QList<int>{1, 1, 1} << false;
    QTest::newRow("OtherFun 1: one holdings tab, no value-insured rows")
        << "wd" << "1" << QStringList{"m_positionTableWidget", "m_orderTableWidget"} << QList<int>{1, 1} << false;
    QTest::newRow("jx shows the risk line")
        << "jx" << "0" << QStringList{"m_positionTableWidget", "m_orderTableWidget", "m_ValuepositionTableWidget"}
        << QList<int>{1, 1, 1} << true;
}

void tst_TradeWidget::shippedViewsFollowTheAccount()
{
    QFETCH(QString, companyName);
    QFETCH(QString, otherFun);
    QFETCH(QStringList, tables);
    QFETCH(QList<int>, rows);
    QFETCH(bool, riskLine);
    const auto f = fixture(companyName, otherFun);
    // An ordinary and a value-insured position.
    QJsonObject account = TradeSessionFixture::userInfo();
    account.insert("positionlist",
                   QJsonArray{QJsonObject{{"id", 1}, {"Isbuy", true}, {"mmcode", "AG01"}, {"price", 100}, {"number", 3}},
                              QJsonObject{{"id", 4},
                                          {"Isbuy", false},
                                          {"mmcode", "CU02"},
                                          {"price", 50},
                                          {"number", 0},
                                          {"bjnumber", 2}}});
    f->server.setAnswer("load_userinfo", account);
    // Ten a lot, so a quote moves the floating value; prices with two
    // decimals.
    QJsonArray merchandise = TradeSessionFixture::merlist();
    for (QJsonValueRef entry : merchandise) {
        QJsonObject merp = entry.toObject();
        merp.insert("mpamount", 10);
        merp.insert("mpprecision", 2);
        entry = merp;
    }
    f->server.setAnswer("login", KelvoTest_TradeServer::loginAccepted(
                                     TradeSessionFixture::kUid, QStringLiteral("张三,6222000011112222,0,3"), merchandise,
                                     QJsonArray{QJsonObject{{"mtid", 3}, {"mtname", "M3"}}}));
    // The plug-in's own windows in place of the recorder.
    f->root.reset();
    f->root.reset(new KelvoTradeSystem);
    QVERIFY(f->loginAndLoad());
    QWidget* trade = f->root->widgetFor(nullptr, 0);
    QStringList found;
    QList<int> counts;
    for (QTableWidget* table : trade->findChildren<QTableWidget*>()) {
        if (table->objectName() == QLatin1String("BWTable"))
            continue;
        found << table->objectName();
        counts << table->rowCount();
    }
    QCOMPARE(found, tables);
    QCOMPARE(counts, rows);
    QTableWidget* funds = trade->findChild<QTableWidget*>("BWTable");
    QVERIFY(funds);
    QCOMPARE(funds->item(0, 0)->text(), QStringLiteral("余额:10000.50"));
    QCOMPARE(funds->item(0, 2)->text(), QStringLiteral("真实姓名:张三"));

    QLabel* risk = trade->findChild<QLabel*>("lab_risk");
    QVERIFY(risk);
    QCOMPARE(!risk->isHidden(), riskLine);
    const QString before = risk->text();
    f->root->sendCommand(CmdPriceData, QVariantList{1, "AG01", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 90.0, 0});
    QVERIFY(risk->text() != before);
    QVERIFY(risk->text().contains(QStringLiteral("余额10000.50")));
    // The quote reached the holdings table.
    QTableWidget* ordinary = trade->findChild<QTableWidget*>("m_positionTableWidget");
    QCOMPARE(ordinary->item(0, 9)->text(), QStringLiteral("90.00"));
    QCOMPARE(ordinary->item(0, 13)->text(), QStringLiteral("-300.00"));
}

void tst_TradeWidget::aNewLoginShowsOnlyItsAccount()
{
    TradeSessionFixture f;
    QJsonArray merchandise = TradeSessionFixture::merlist();
    for (QJsonValueRef entry : merchandise) {
        QJsonObject merp = entry.toObject();
        merp.insert("mpprecision", 2);
        entry = merp;
    }
    f.server.setAnswer("login", KelvoTest_TradeServer::loginAccepted(
                                    TradeSessionFixture::kUid, QStringLiteral("张三,6222000011112222,0,3"), merchandise,
                                    QJsonArray{QJsonObject{{"mtid", 3}, {"mtname", "M3"}}}));
    // Both accounts have a position 1 and an order 11.
    const auto account = [](const QString& code, bool isBuy, const QString& time, double orderPrice, double balance) {
        return QJsonObject{
            {"user", TradeSessionFixture::kUid},
            {"price", balance},
            {"positionlist", QJsonArray{QJsonObject{{"id", 1},
                                                    {"Isbuy", isBuy},
                                                    {"mmcode", code},
                                                    {"price", 100},
                                                    {"number", 3},
                                                    {"time", time}}}},
            {"orderlist", QJsonArray{QJsonObject{{"id", 11},
                                                 {"mmcode", code},
                                                 {"isbuy", isBuy ? 1 : 0},
                                                 {"price", orderPrice},
                                                 {"time", time},
                                                 {"number", 2},
                                                 {"oddnumber", 2}}}}};
    };
    f.server.setAnswer("load_userinfo", account("AG01", true, "2024-03-01 10:00:00", 3650.5, 1000));
    f.root.reset();
    f.root.reset(new KelvoTradeSystem);
    QVERIFY(f.loginAndLoad());
    QWidget* trade = f.root->widgetFor(nullptr, 0);
    auto* hold = trade->findChild<QTradeHoldWindow*>();
    auto* orders = trade->findChild<QPeltClient_OrderWindow*>();
    QVERIFY(hold && orders);
    const auto holding = [hold] {
        QStringList texts;
        for (KelvoTrade_HoldTable::Column c : {KelvoTrade_HoldTable::PRODUCT_ID, KelvoTrade_HoldTable::ORDER_TYPE,
                                               KelvoTrade_HoldTable::TIME}) {
            const QTableWidgetItem* item = hold->table()->item(0, hold->column(c));
            texts << (item ? item->text() : QString());
        }
        return hold->table()->rowCount() == 1 ? texts : QStringList();
    };
    const auto pending = [orders] {
        QStringList texts;
        for (const char* key : {"OW_PRODUCT_ID", "OW_ORDER_TYPE", "OW_ORDER_PRICE", "OW_PROCESS_TIME"}) {
            const QTableWidgetItem* item = orders->table()->item(0, orders->columnIndex(QLatin1String(key)));
            texts << (item ? item->text() : QString());
        }
        return orders->table()->rowCount() == 1 ? texts : QStringList();
    };
    QCOMPARE(holding(), (QStringList{"AG01", "买", "2024-03-01 10:00:00"}));
    QCOMPARE(pending(), (QStringList{"AG01", "买", "3650.50", "2024-03-01 10:00:00"}));

    // 切换用户: another account logs in on the same session.
    f.server.setAnswer("load_userinfo", account("CU02", false, "2024-03-05 11:00:00", 15964.61, 2000));
    const QStringList secondHolding{"CU02", "卖", "2024-03-05 11:00:00"};
    const QStringList secondPending{"CU02", "卖", "15964.61", "2024-03-05 11:00:00"};
    f.root->sendCommand(CmdLogin, QVariantList{"user2", "p2"});
    // Until its account comes, nothing of the first is on view.
    QCOMPARE(hold->table()->rowCount(), 0);
    QCOMPARE(orders->table()->rowCount(), 0);
    QVERIFY2(kelvoTestWaitFor([&] { return holding() == secondHolding && pending() == secondPending; },
                              kKelvoTestPatienceMs),
             qPrintable(holding().join(' ') + " / " + pending().join(' ')));
}

void tst_TradeWidget::placeholdersStandInForTheWindows()
{
    KelvoTest_HttpResponder web;
    KelvoTest_TradeServer server;
    KelvoTest_TradeConfig config(server.port(), web);
    KelvoTradeSystem root;
    QWidget* trade = root.widgetFor(nullptr, 0);
    QTabWidget* tabs = trade->findChild<QTabWidget*>("tabWidget");
    QVERIFY(tabs);
    QStringList views;
    for (int i = 0; i < tabs->count(); ++i) {
        for (QWidget* child : tabs->widget(i)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            views.append(child->objectName());
    }
    QCOMPARE(views,
             (QStringList{"QPeltClient_OrderWindow", "QTradeHoldWindow", "QPeltClient_ValueInsuredPositionWindow",
                          "QPeltClient_BankrollWindow"}));
    QCOMPARE(root.widgetFor(nullptr, 1)->objectName(), QStringLiteral("QPeltClient_MerpClassShow"));
    QVERIFY(trade->findChild<QLabel*>("lab_risk"));

    // The order dialogs open modally (closed here as they come up): the
    // order dialog, the close-position dialog of "wd" and the quick dialog;
    // the stand-ins open nothing; the demo-account application opens as a
    // window of its own.
    CMerpDTO merp;
    merp.mpcode = "AG01";
    merpMap.insert(merp.mpcode, merp);
    QStringList opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened.append(modal->objectName());
            modal->close();
        }
    });
    closer.start(20);
    root.sendCommand(CmdOpenTrade, QVariantList{1, "AG01", QStringList{"AG01", "x"}});
    root.session()->openOrderDialog(trade, false, 1, "AG01", 1, 1, 1, 0, false, QString());
    root.sendCommand(CmdQuickTrade, QVariantList{1, "AG01", QStringList{"AG01", "x"}});
    closer.stop();
    QCOMPARE(opened,
             (QStringList{"KelvoTradeWindow", "QPeltClient_PingCanWindow", "QPeltClient_QuickTradeWindow"}));
    root.sendCommand(CmdShowMerpClass, QVariantList{"AG01"});
    root.sendCommand(CmdSimulantApply, QVariantList{""});
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            shown << window->objectName();
    }
    QCOMPARE(shown, QStringList{"QPeltClient_SimulantApplyWindow"});
    TradeSessionFixture::clearTradeData();
}

QTEST_MAIN(tst_TradeWidget)
#include "tst_TradeWidget.moc"
