/*
 * Checks the trade root from the host's side: commands go in through sendCommand, and the tests
 * look at the responses, recorded dialogs, opened pages and global maps that come out.
 * TradeSessionFixture holds the root, its session, a UI and a launcher that record what they are
 * asked to show, and a test server. Maps such as merpMap, hostMerpMap and priceMap are shared
 * between the code and the tests, so a test fills them before it sends the command that reads
 * them. Slots ending in _data supply rows, and the test of the same name runs once for each row.
 */
#include "TradeSessionFixture.h"

#include "Md5.h"

#include <QtTest>
#include <memory>

// QtTest finds the tests through the private slots, so a test declared in another section would
// not run. It calls init and cleanup around every data row, not just once for each function.
class tst_TradeRoot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void widgetsAreMadeOnceAndHandedOut_data();
    void widgetsAreMadeOnceAndHandedOut();
    void testUserAfterLogin_data();
    void testUserAfterLogin();
    void loginWithoutServerIsAnswered();
    void priceDataUpdatesTheRecordInPlace();
    void badPriceDataIsIgnored_data();
    void badPriceDataIsIgnored();
    void openTradeWithoutPermission();
    void openTradeOpensTheConfiguredDialog_data();
    void openTradeOpensTheConfiguredDialog();
    void quickTradeTakesTheMerchandiseDetail_data();
    void quickTradeTakesTheMerchandiseDetail();
    void questionsTakeTheHostsAnswer_data();
    void questionsTakeTheHostsAnswer();
    void commandsOfTheWindows();
    void accountPage_data();
    void accountPage();
    void cancelLoginDropsTheLink();
    void unknownCommandsDoNothing_data();
    void unknownCommandsDoNothing();

private:
    // Held by pointer so that a test can destroy the fixture early or replace it with one built
    // from other options.
    std::unique_ptr<TradeSessionFixture> m_f;
};

namespace {

// A host quote list: code, then prices p, p+1 ... and volumes 10, 11 ...
QVariantList quote(const QString& code, float base)
{
    // The leading 1 ends up in the record's flag; the code follows it at PD_Code.
    QVariantList list{1, code};
    // Apart from PD_Word1, a value tells its own index, so a field read from the wrong place shows
    // up. With base 200, index 2 gives the price 202, index 3 the volume 13 and index 14 the price
    // 214. PD_Word1 is tested first, so it stays 0 whatever its parity.
    for (int i = 2; i < PD_EntryCount; ++i) {
        if (i == PD_Word1)
            list.append(0);
        else if (i % 2 == 0 || i == PD_LastPrice)
            list.append(QVariant::fromValue(base + float(i)));
        else
            list.append(10 + i);
    }
    return list;
}

} // namespace

void tst_TradeRoot::init()
{
    m_f.reset(new TradeSessionFixture);
}

void tst_TradeRoot::cleanup()
{
    // The fixture goes here and not in the next init, because reset(new ...) constructs the new
    // object while the old one still exists.
    m_f.reset();
}

void tst_TradeRoot::widgetsAreMadeOnceAndHandedOut_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("classWindow");
    // Of the numbers tried only 1 selects the class window; the others, even a negative one, give
    // the trade widget instead of null.
    QTest::newRow("1 the class window") << 1 << true;
    QTest::newRow("0 the trade widget") << 0 << false;
    QTest::newRow("2 the trade widget") << 2 << false;
    QTest::newRow("-1 the trade widget") << -1 << false;
}

void tst_TradeRoot::widgetsAreMadeOnceAndHandedOut()
{
    QFETCH(int, which);
    QFETCH(bool, classWindow);

    QWidget host;
    // Both widgets must exist before widgetFor is first called. The cast gives the two arms of the
    // conditional one type.
    QWidget* expected = classWindow ? m_f->ui.classWindow.data() : static_cast<QWidget*>(m_f->session());
    QVERIFY(expected);
    QCOMPARE(m_f->root->widgetFor(&host, which), expected);
    // A null host and a repeated call must return the same pointer, and none of the calls may give
    // the widget a parent: placing it is left to the host.
    QCOMPARE(m_f->root->widgetFor(nullptr, which), expected);
    QCOMPARE(m_f->root->widgetFor(&host, which), expected);
    QVERIFY(!expected->parent());

    // A widget the host placed is its page's; the root leaves it alone.
    expected->setParent(&host);
    // A QPointer becomes null when its object is deleted, so it shows whether the root's
    // destruction took the widget along. The host widget deletes it as its child when the function
    // returns.
    QPointer<QWidget> placed(expected);
    m_f->root.reset();
    QVERIFY(placed);
}

void tst_TradeRoot::testUserAfterLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("testUser");
    QTest::newRow("moni01 is a test user") << "moni01" << true;
    // The match is not tied to the start of the name: here the word stands at its end.
    QTest::newRow("xtest is a test user") << "xtest" << true;
    QTest::newRow("Test1 is not, the match keeps case") << "Test1" << false;
    QTest::newRow("user1 is not") << "user1" << false;
}

void tst_TradeRoot::testUserAfterLogin()
{
    QFETCH(QString, user);
    QFETCH(bool, testUser);

    // The flag is the last server choice's; a plain user chose last here.
    QVERIFY(!m_f->login(QStringLiteral("user9")).isEmpty());
    QVERIFY(!m_f->root->isTestUser());
    // The second login must bring a single answer, and the flag must follow the new user instead
    // of keeping the value left by user9.
    QCOMPARE(m_f->login(user).size(), 1);
    QCOMPARE(m_f->root->isTestUser(), testUser);
}

void tst_TradeRoot::loginWithoutServerIsAnswered()
{
    // Reset separately for the same reason as in cleanup: the two fixtures then never exist side
    // by side.
    m_f.reset();
    KelvoTest_TradeConfig::Options options;
    options.serverList = false;
    m_f.reset(new TradeSessionFixture(options));

    const QList<QVariantList> answers = m_f->login(QStringLiteral("moni01"));
    QCOMPARE(answers.size(), 1);
    // value() returns an invalid variant for a missing element, which reads as 0, so an answer
    // that is too short fails here instead of asserting.
    QCOMPARE(answers.at(0).value(0).toInt(), 1);
    QCOMPARE(answers.at(0).value(1).toString(), QStringLiteral("获取服务地址失败"));
    // Without a server address the login ends before a link is made, so the test server must not
    // have seen a connection either.
    QVERIFY(!m_f->session()->link());
    QCOMPARE(m_f->server.server().connectionCount(), 0);
}

void tst_TradeRoot::priceDataUpdatesTheRecordInPlace()
{
    QStringList order;
    QKelvoTrade* session = m_f->session();
    // Comparing addresses checks that the signal hands out the global list itself, not a copy. A
    // QCOMPARE that fails inside a lambda marks the test as failed but returns only from the
    // lambda.
    connect(session, &QKelvoTrade::signal_positionListChange, this, [&](QList<CPositionsDTO>& list) {
        QCOMPARE(&list, &positionList);
        order.append("positions");
    });
    connect(session, &QKelvoTrade::signal_orderListChange, this, [&](QList<COrderDTO>& list) {
        QCOMPARE(&list, &orderList);
        order.append("orders");
    });
    connect(session, &QKelvoTrade::signal_bankRollChange, this, [&](BankRoll& funds) {
        QCOMPARE(&funds, &bankRoll);
        order.append("funds");
    });
    connect(session, &QKelvoTrade::signal_UpPriceData, this, [&] { order.append("prices"); });
    connect(session, &QKelvoTrade::signal_quoteChanged, this, [&](const QString& code) { order.append(code); });

    m_f->root->sendCommand(CmdPriceData, quote("AG01", 100));
    // Holding the shared pointer keeps the first record alive, so its address cannot be reused. An
    // equal address after the second quote therefore means the same record, and the new prices can
    // be read through this pointer without another lookup.
    const QSharedPointer<tPriceDataT> first = priceMap.value("AG01");
    QVERIFY(first);
    QCOMPARE(first->flag, qint16(1));
    QCOMPARE(first->code, QStringLiteral("AG01"));
    QCOMPARE(first->priceA, 102.0f);
    QCOMPARE(first->markPrice, 114.0f);

    // Drops what the first quote signalled, so that only the second quote's signals are compared.
    order.clear();
    m_f->root->sendCommand(CmdPriceData, quote("AG01", 200));
    QCOMPARE(priceMap.size(), 1);
    QCOMPARE(priceMap.value("AG01").data(), first.data());
    QCOMPARE(first->priceA, 202.0f);
    QCOMPARE(first->priceB, 204.0f);
    // The levels are interleaved in the list: levelsA[n] has its price at index 2 + 4n and its
    // volume right after it, while levelsB[n] starts at 4 + 4n. For n = 1, levelsA takes 206 and
    // 17 from indexes 6 and 7, and levelsB takes 208 and 19 from 8 and 9.
    QCOMPARE(first->levelsA[0].volume, 13);
    QCOMPARE(first->levelsA[0].price, 202.0f);
    QCOMPARE(first->levelsA[1].volume, 17);
    QCOMPARE(first->levelsA[1].price, 206.0f);
    QCOMPARE(first->levelsA[2].volume, 21);
    QCOMPARE(first->levelsA[2].price, 210.0f);
    QCOMPARE(first->levelsB[0].volume, 15);
    QCOMPARE(first->levelsB[0].price, 204.0f);
    QCOMPARE(first->levelsB[1].volume, 19);
    QCOMPARE(first->levelsB[1].price, 208.0f);
    QCOMPARE(first->levelsB[2].volume, 23);
    QCOMPARE(first->levelsB[2].price, 212.0f);
    QCOMPARE(first->markPrice, 214.0f);
    // No quote changes the lists: the views are told which price moved, not
    // handed the lists again.
    QCOMPARE(order, (QStringList{"AG01", "funds", "prices"}));
}

void tst_TradeRoot::badPriceDataIsIgnored_data()
{
    QTest::addColumn<QVariantList>("list");
    QVariantList shortList = quote("AG01", 1);
    // Keeps indexes 0 to 13 and so ends one short of the mark price at index 14.
    shortList = shortList.mid(0, 14);
    QVariantList numberCode = quote("AG01", 1);
    // An int variant converts to a non-empty text, so ignoring this list takes a check of the
    // variant's type and not only of the converted code.
    numberCode[PD_Code] = 7;
    QVariantList emptyCode = quote("AG01", 1);
    emptyCode[PD_Code] = QString();
    QTest::newRow("14 elements") << shortList;
    QTest::newRow("no elements") << QVariantList();
    QTest::newRow("a number as code") << numberCode;
    QTest::newRow("an empty code") << emptyCode;
}

void tst_TradeRoot::badPriceDataIsIgnored()
{
    QFETCH(QVariantList, list);
    KelvoTest_SignalWaiter prices(m_f->session(), &QKelvoTrade::signal_UpPriceData);
    m_f->root->sendCommand(CmdPriceData, list);
    QVERIFY(priceMap.isEmpty());
    QCOMPARE(prices.count(), 0);

    // Fifteen elements are enough: the last is not read.
    m_f->root->sendCommand(CmdPriceData, quote("CU02", 1).mid(0, 15));
    // CU02 is still in the global map when the row ends. The isEmpty check of the next row holds
    // only because the map is emptied when the fixture is replaced.
    QCOMPARE(priceMap.keys(), QStringList{"CU02"});
    QCOMPARE(prices.count(), 1);
}

void tst_TradeRoot::openTradeWithoutPermission()
{
    // A stale entry, which must be gone afterwards because the command replaces the host's list
    // instead of adding to it. merpMap gets no AG01 here, and that is why the trade is refused.
    hostMerpMap.insert("OLD", CMerpDTO());
    m_f->root->sendCommand(CmdOpenTrade,
                           QVariantList{7, "AG01", QStringList{"AG01", "白银"}, QStringList{"CU02"},
                                        QStringList{"SN03", "锡", "extra"}, QVariant(5)});
    QCOMPARE(m_f->messages(), QStringList{"用户对应市场的交易权限没有找到，请联系代理商！"});
    // A plain message carries only its text; a question has a second element for the answer.
    QCOMPARE(m_f->responses.at(0).second.size(), 1);
    QVERIFY(m_f->ui.dialogs.isEmpty());
    // The host's list is rebuilt even though the trade is refused. An entry needs a code and a
    // name: the one-element CU02 and the bare 5 are skipped, while the third element of SN03 is
    // ignored.
    QCOMPARE(hostMerpMap.keys(), (QStringList{"AG01", "SN03"}));
    QCOMPARE(hostMerpMap.value("AG01").mpname, QStringLiteral("白银"));
    // The entries hold no market, so each takes the command's first argument.
    QCOMPARE(hostMerpMap.value("AG01").mpmart, 7);
    QCOMPARE(hostMerpMap.value("SN03").mpname, QStringLiteral("锡"));
    QCOMPARE(hostMerpMap.value("SN03").mpid, 0);
}

void tst_TradeRoot::openTradeOpensTheConfiguredDialog_data()
{
    QTest::addColumn<bool>("meroc");
    QTest::addColumn<int>("kind");
    // Both open over the window holding the trade widget.
    QTest::newRow("flag 0x2 clear: KelvoTradeWindow") << false << int(KelvoTrade_Windows::KelvoTradeWindow);
    QTest::newRow("flag 0x2 set: QPeltClient_TradeWindow of style 1")
        << true << int(KelvoTrade_Windows::QPeltClient_TradeWindow);
}

void tst_TradeRoot::openTradeOpensTheConfiguredDialog()
{
    QFETCH(bool, meroc);
    QFETCH(int, kind);

    m_f->config.config().setFlag(F_USE_MEROC, meroc);
    QWidget page;
    m_f->session()->setParent(&page);
    // This entry and the command disagree on name and market, which shows the source of each: the
    // dialog takes its name from merpMap, but its market is the command's 9 and not the 3 set
    // here.
    CMerpDTO merp;
    merp.mpcode = "AG01";
    merp.mpname = "白银";
    merp.mpmart = 3;
    merpMap.insert(merp.mpcode, merp);

    m_f->root->sendCommand(CmdOpenTrade, QVariantList{9, "AG01", QStringList{"AG01", "主机白银"}});
    QVERIFY(m_f->messages().isEmpty());
    QCOMPARE(m_f->ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = m_f->ui.dialogs.at(0);
    QCOMPARE(int(dialog.kind), kind);
    QCOMPARE(dialog.parent, &page);
    QCOMPARE(dialog.code, QStringLiteral("AG01"));
    QCOMPARE(dialog.name, QStringLiteral("白银"));
    QCOMPARE(dialog.market, 9);
    QCOMPARE(dialog.orderKind, 0);
    QVERIFY(dialog.detail.isEmpty());
    if (meroc) {
        QCOMPARE(dialog.style, 1);
        QCOMPARE(dialog.flag, 0);
        QVERIFY(dialog.text.isEmpty());
    }
    // The page lives on the stack and deletes its children when it goes out of scope, so the
    // fixture's session must be taken out of it first.
    m_f->session()->setParent(nullptr);
}

void tst_TradeRoot::quickTradeTakesTheMerchandiseDetail_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("smId");
    QTest::addColumn<QString>("detail");
    QTest::newRow("the first detail by SMid") << "AG01" << 4 << "银条";
    QTest::newRow("no detail: -1") << "CU02" << -1 << "";
}

void tst_TradeRoot::quickTradeTakesTheMerchandiseDetail()
{
    QFETCH(QString, code);
    QFETCH(int, smId);
    QFETCH(QString, detail);

    for (const char* merpCode : {"AG01", "CU02"}) {
        CMerpDTO merp;
        merp.mpcode = merpCode;
        merp.mpname = "merp";
        merpMap.insert(merp.mpcode, merp);
    }
    // Cleared so that the two details below are the only ones that can match.
    merpDInfoMap.clear();
    MerpDInfo later;
    later.SMid = 8;
    later.SMMcode = "AG01";
    later.SMName = "后";
    MerpDInfo earlier;
    earlier.SMid = 4;
    earlier.SMMcode = "AG01";
    earlier.SMName = "银条";
    // The higher SMid goes in first, so the expected 4 comes from the order of the keys and not
    // from the order of insertion.
    merpDInfoMap.insert(later.SMid, later);
    merpDInfoMap.insert(earlier.SMid, earlier);

    m_f->root->sendCommand(CmdQuickTrade,
                           QVariantList{6, code, QStringList{"AG01", "主机白银"}, QStringList{"CU02", "主机铜"}});
    QCOMPARE(m_f->ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = m_f->ui.dialogs.at(0);
    QCOMPARE(dialog.kind, KelvoTrade_Windows::QPeltClient_QuickTradeWindow);
    QCOMPARE(dialog.smId, smId);
    QCOMPARE(dialog.detail, detail);
    // Unlike with CmdOpenTrade, the name is the one the host sent and not the one in merpMap, and
    // the dialog gets no parent.
    QCOMPARE(dialog.name, hostMerpMap.value(code).mpname);
    QCOMPARE(dialog.market, 6);
    QCOMPARE(dialog.parent, nullptr);
}

void tst_TradeRoot::questionsTakeTheHostsAnswer_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("hostAnswer"); // -1: nobody answers
    QTest::addColumn<bool>("expected");
    QTest::newRow("a message is true") << false << -1 << true;
    QTest::newRow("a message ignores an answer") << false << 0 << true;
    QTest::newRow("a question nobody answers is true") << true << -1 << true;
    QTest::newRow("a question answered no") << true << 0 << false;
    // A yes gives the same result as silence; the count in asked is what tells the two rows apart.
    QTest::newRow("a question answered yes") << true << 1 << true;
}

void tst_TradeRoot::questionsTakeTheHostsAnswer()
{
    QFETCH(bool, question);
    QFETCH(int, hostAnswer);
    QFETCH(bool, expected);

    int asked = 0;
    if (hostAnswer >= 0) {
        // The host answers by writing through a pointer to a bool, which the asker reads as soon
        // as the signal returns. The connection must be direct: a queued call would write only
        // after showMessage had returned.
        connect(
            m_f->root.get(), &ITradeInf::signal_CmdResponse, this,
            [&](int cmd, QVariant paras) {
                const QVariantList list = paras.toList();
                // A plain message has no second element, so value(1) is invalid and the lambda
                // leaves before it touches a pointer. That keeps asked at 0 in the row where a
                // message has a host answer.
                if (cmd != RespMessage || !list.value(1).isValid())
                    return;
                QCOMPARE(list.at(1).userType(), int(QMetaType::VoidStar));
                ++asked;
                *static_cast<bool*>(list.at(1).value<void*>()) = hostAnswer == 1;
            },
            Qt::DirectConnection);
    }
    QCOMPARE(m_f->session()->showMessage(QStringLiteral("确定?"), question), expected);
    QCOMPARE(m_f->messages(), QStringList{"确定?"});
    QCOMPARE(m_f->responses.at(0).second.size(), question ? 2 : 1);
    QCOMPARE(asked, question && hostAnswer >= 0 ? 1 : 0);
}

void tst_TradeRoot::commandsOfTheWindows()
{
    m_f->root->sendCommand(CmdShowMerpClass, QVariantList{"AG01"});
    QCOMPARE(m_f->ui.shownClasses.size(), 1);
    QCOMPARE(m_f->ui.shownClasses.at(0).first, m_f->ui.classWindow.data());
    QCOMPARE(m_f->ui.shownClasses.at(0).second, QStringLiteral("AG01"));

    m_f->root->sendCommand(CmdSimulantApply, QVariantList{""});
    QCOMPARE(m_f->ui.simulantForms, QList<QKelvoTrade*>{m_f->session()});
    // A new demo account reaches the host's login dialog.
    m_f->session()->slot_simulate("moni07", "pw");
    // One response in all, so the two window commands above sent the host none.
    QCOMPARE(m_f->responses.size(), 1);
    QCOMPARE(m_f->responses.at(0).first, int(RespSimulantAccount));
    QCOMPARE(m_f->responses.at(0).second, (QVariantList{"moni07", "pw"}));
}

void tst_TradeRoot::accountPage_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("testUser");
    QTest::newRow("a user's page") << "user1"
                                   << "p1" << false;
    // Unencoded, this name would break at its ampersand into logname=a and b=c 用, and the query
    // would have three items instead of the two counted in the test.
    QTest::newRow("query values encoded") << "a&b=c 用"
                                          << "p1" << false;
    QTest::newRow("a test user's form") << "moni01"
                                        << "p1" << true;
}

void tst_TradeRoot::accountPage()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, testUser);

    // The login has to come first: it sets the test user flag and supplies the name and password
    // for the page's query.
    m_f->login(user, password);
    QCOMPARE(m_f->root->isTestUser(), testUser);
    m_f->root->sendCommand(CmdAccountPage, QVariantList());
    if (testUser) {
        QCOMPARE(m_f->ui.passwordForms, 1);
        QVERIFY(m_f->launcher.urls.isEmpty());
        return;
    }
    QCOMPARE(m_f->ui.passwordForms, 0);
    QCOMPARE(m_f->launcher.urls.size(), 1);
    const QUrl page = m_f->launcher.urls.at(0);
    QCOMPARE(page.path(), QStringLiteral("/account/modpwd.aspx"));
    const QUrlQuery query(page);
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue("logname", QUrl::FullyDecoded), user);
    // The password's digest is appended to the name and the whole is digested again, so the query
    // holds neither the password nor its plain digest.
    QCOMPARE(query.queryItemValue("pwd"), md5HexDashed(user + md5HexDashed(password)));
}

void tst_TradeRoot::cancelLoginDropsTheLink()
{
    // There is no link yet, and cancelling must cope with that, just as with the repeated cancel
    // at the end.
    m_f->root->sendCommand(CmdCancelLogin, QVariant());
    QVERIFY(!m_f->session()->link());
    QVERIFY(m_f->loginAndLoad());
    QVERIFY(m_f->session()->link());
    m_f->root->sendCommand(CmdCancelLogin, QVariant());
    QVERIFY(!m_f->session()->link());
    // Clearing the session's link is not enough; the server must see the connection close as well.
    QVERIFY(m_f->server.server().waitForClosed(0));
    m_f->root->sendCommand(CmdCancelLogin, QVariant());
    QVERIFY(!m_f->session()->link());
}

void tst_TradeRoot::unknownCommandsDoNothing_data()
{
    QTest::addColumn<int>("cmd");
    QTest::newRow("7") << 7;
    QTest::newRow("9") << 9;
    QTest::newRow("-1") << -1;
}

void tst_TradeRoot::unknownCommandsDoNothing()
{
    QFETCH(int, cmd);
    // With this entry the arguments below would make a valid open trade, so a number mistaken for
    // that command would show up as a dialog or a filled hostMerpMap.
    merpMap.insert("AG01", CMerpDTO());
    m_f->root->sendCommand(cmd, QVariantList{1, "AG01", QStringList{"AG01", "x"}});
    QVERIFY(m_f->responses.isEmpty());
    QVERIFY(m_f->ui.dialogs.isEmpty());
    QVERIFY(hostMerpMap.isEmpty());
    QVERIFY(priceMap.isEmpty());
    QVERIFY(!m_f->session()->link());
}

// QTEST_MAIN supplies main and the application object that widgets need. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TradeRoot)
#include "tst_TradeRoot.moc"
