/*
 * Runs the demonstration centre in process, sends web requests to its account service and checks
 * the effects by logging the trading plug-in in to it. Ports and paths are settled once in
 * initTestCase, while init and cleanup give each test function and data row a centre of its own.
 * Web answers come through fetch, which apply and changePassword read as JSON. Session pairs a
 * configuration with a plug-in, and its login returns once the account is loaded, so the tests can
 * then read bankRoll, positionList and orderList. Those are globals, so one Session has to end
 * before another begins.
 */
#include "DemoSettings.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"
#include "TradeSessionFixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

// The centre's demo-account service (applications, password changes), its
// closing of positions on add_order and the merchandise details and pages,
// met by the trading plug-in where it takes part.
class tst_DemoAccountService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applicationOpensATestAccount();
    void incompleteApplication_data();
    void incompleteApplication();
    void passwordChange_data();
    void passwordChange();
    void changedPasswordOpensTheTradeLogin();
    void closingPositions_data();
    void closingPositions();
    void detailsAndProductPage();

private:
    struct Fetched
    {
        // Stays 0 when no HTTP answer came in time, which matches none of the codes the tests
        // expect.
        int status = 0;
        QByteArray body;
    };
    Fetched fetch(const QString& target) const;
    QJsonObject apply(const QString& name) const;
    QString changePassword(const QString& name, const QString& oldPassword, const QString& newPassword) const;
    // A trade session of the plug-in on the centre; its login answer.
    struct Session
    {
        explicit Session(KelvoDemo_Centre& centre);
        ~Session();
        QVariantList login(const QString& user, const QString& password);
        // Declared before root, so it is built first and outlives the plug-in that uses it.
        KelvoTest_TradeConfig config;
        std::unique_ptr<KelvoTradeSystem> root;
    };

    KelvoDemo_Settings m_settings;
    std::unique_ptr<KelvoDemo_Centre> m_centre;
};

namespace {

// Builds a complete application, request 17 of the handler that changes passwords as request 23.
// Values are percent-encoded as UTF-8, so "男" travels as %E7%94%B7 and no value can hold a bare
// "&", which incompleteApplication relies on when it cuts a value out.
QString application(const QString& name)
{
    QUrlQuery query;
    const QList<QPair<QString, QString>> items{{"flag", "17"},         {"subf", "wd"},      {"uname", name},
                                               {"umoblie", "1234567"}, {"certype", "10"},   {"cerid", "A123"},
                                               {"usex", "男"},         {"pstcd", "100000"}, {"uemail", "b"},
                                               {"fax", "0"},           {"uaddr", "a"}};
    QString text;
    for (const auto& item : items)
        text += (text.isEmpty() ? "" : "&") + item.first + "=" + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    return "/simulate/handler.ashx?" + text;
}

} // namespace

void tst_DemoAccountService::initTestCase()
{
    m_settings = demoSettingsOnFreePorts(100);
    // The requests below spell these paths out, so a changed setting fails here by name and not
    // later as a puzzling missing page.
    QCOMPARE(m_settings.demoAccountPaths[0], QStringLiteral("/simulate/handler.ashx"));
    QCOMPARE(m_settings.demoAccountPaths[1], QStringLiteral("/simulate/handler.ashx"));
    QCOMPARE(m_settings.productPagePath, QStringLiteral("/merp/product.aspx"));
}

void tst_DemoAccountService::init()
{
    // The previous centre must be gone by now, since the new one is built on the same ports before
    // reset would drop an old one; cleanup sees to that.
    m_centre.reset(new KelvoDemo_Centre(m_settings));
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));
}

void tst_DemoAccountService::cleanup()
{
    m_centre.reset();
}

tst_DemoAccountService::Fetched tst_DemoAccountService::fetch(const QString& target) const
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_centre->web().url(target))));
    // The wait runs the event loop, without which the request would not proceed. Its outcome is
    // ignored on purpose: after a timeout the status is 0 and the caller's comparison fails.
    static_cast<void>(QTest::qWaitFor([&] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // The reply goes before the manager that owns it, which is destroyed on return.
    delete reply;
    return fetched;
}

QJsonObject tst_DemoAccountService::apply(const QString& name) const
{
    // A body that is not JSON gives an empty object, so the callers see empty strings and fail in
    // their own checks.
    return QJsonDocument::fromJson(fetch(application(name)).body).object();
}

QString tst_DemoAccountService::changePassword(const QString& name, const QString& oldPassword,
                                              const QString& newPassword) const
{
    // Both passwords travel as dashed MD5 digests, never in clear. The answer is "T" for a change
    // made, "B" for a wrong old password and "A" for a name whose password this service does not
    // change.
    const QString target = "/simulate/handler.ashx?flag=23&logname=" + QUrl::toPercentEncoding(name)
        + "&oldpwd=" + md5HexDashed(oldPassword) + "&newpwd=" + md5HexDashed(newPassword);
    return QJsonDocument::fromJson(fetch(target).body).object().value("result").toString();
}

tst_DemoAccountService::Session::Session(KelvoDemo_Centre& centre)
    : config(centre.tradePort(), centre.web(), [] {
        // The trade-server list comes from the centre only.
        KelvoTest_TradeConfig::Options options;
        options.serverList = false;
        return options;
    }())
{
    // Trade data left by an earlier session would otherwise be taken for this account's.
    TradeSessionFixture::clearTradeData();
    setTradeHostQuit([] {});
    root.reset(new KelvoTradeSystem);
}

tst_DemoAccountService::Session::~Session()
{
    // The plug-in is destroyed while its configuration and the quit handler are still in place;
    // the shared data is cleared after it, when it can no longer fill them.
    root.reset();
    setTradeHostQuit({});
    TradeSessionFixture::clearTradeData();
}

// Returns the plug-in's answer as code and text, or an empty list when a wait runs out. Code 0 is
// success.
QVariantList tst_DemoAccountService::Session::login(const QString& user, const QString& password)
{
    // The server list is fetched from the centre, so logging in has to wait until the file is
    // there.
    const QString list = config.dirBase() + QStringLiteral("trade/SvrConfig.xml");
    if (!QTest::qWaitFor([&] { return QFile::exists(list); }, kKelvoTestPatienceMs))
        return {};
    // Both waiters exist before the command is sent, so neither signal can be missed.
    KelvoTest_SignalWaiter loads(root->session(), &QKelvoTrade::signal_bankRollChange);
    KelvoTest_SignalWaiter answers(root.get(), &ITradeInf::signal_LoginResponse);
    root->sendCommand(CmdLogin, QVariantList{user, password});
    if (!answers.wait(1, kKelvoTestPatienceMs))
        return {};
    // Only a successful login is followed by an account load; a refused one, such as code 1,
    // returns without waiting for it.
    if (answers.at(0).value(0).toInt() == 0 && !loads.wait(1, kKelvoTestPatienceMs))
        return {};
    return answers.at(0);
}

void tst_DemoAccountService::applicationOpensATestAccount()
{
    const QJsonObject account = apply("用户甲");
    const QString name = account.value("logname").toString();
    const QString password = account.value("logpwd").toString();
    QVERIFY2(QRegularExpression("^moni\\d{4}$").match(name).hasMatch(), qPrintable(name));
    QVERIFY2(QRegularExpression("^\\d{6}$").match(password).hasMatch(), qPrintable(password));
    // A second application gets an account of its own.
    QVERIFY(apply("用户乙").value("logname").toString() != name);

    Session session(*m_centre);
    QCOMPARE(session.login(name, password), (QVariantList{0, "登录成功"}));
    QVERIFY(session.root->isTestUser());
    QCOMPARE(session.root->session()->holderName, QStringLiteral("用户甲"));
    // It starts as the demonstration user does.
    QCOMPARE(bankRoll.price, 1000000.0);
    QCOMPARE(positionList.size(), 6);
    QCOMPARE(orderList.size(), 2);
}

void tst_DemoAccountService::incompleteApplication_data()
{
    QTest::addColumn<QString>("key");
    // The keys left out are flag, which selects the request, and certype.
    for (const char* key : {"subf", "uname", "umoblie", "cerid", "usex", "pstcd", "uemail", "fax", "uaddr"})
        QTest::newRow(key) << key;
}

void tst_DemoAccountService::incompleteApplication()
{
    QFETCH(QString, key);
    QString target = application("用户甲");
    // Empties the value but keeps the key: "&umoblie=1234567&certype=10" becomes
    // "&umoblie=&certype=10". The leading "?" or "&" keeps the key from matching the tail of a
    // longer one.
    target.replace(QRegularExpression("([?&]" + key + "=)[^&]*"), "\\1");
    QCOMPARE(QJsonDocument::fromJson(fetch(target).body).object().value("logname").toString(),
             QStringLiteral("未分配"));
}

void tst_DemoAccountService::passwordChange_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("result");
    // Names and passwords in angle brackets are placeholders, filled in by the test because an
    // account's data is known only after its application.
    QTest::newRow("an applied account") << "<applied>" << "<its own>" << "T";
    QTest::newRow("the simulation user") << "moni01" << "moni123" << "T";
    QTest::newRow("wrong old password") << "<applied>" << "000000x" << "B";
    QTest::newRow("old password in clear") << "<applied>" << "<clear>" << "B";
    QTest::newRow("an ordinary trade account") << "demo" << "demo123" << "A";
    // The trailing x breaks the form of "moni" and four digits, so no application can have been
    // given this name.
    QTest::newRow("no account") << "moni9999x" << "x" << "A";
}

void tst_DemoAccountService::passwordChange()
{
    QFETCH(QString, name);
    QFETCH(QString, oldPassword);
    QFETCH(QString, result);
    const QJsonObject account = apply("用户甲");
    if (name == "<applied>")
        name = account.value("logname").toString();
    if (oldPassword == "<its own>")
        oldPassword = account.value("logpwd").toString();
    if (oldPassword == "<clear>") {
        // Built by hand because changePassword would digest the old password; the new one is still
        // digested, so the clear text is the one thing wrong.
        const QString target = "/simulate/handler.ashx?flag=23&logname=" + name
            + "&oldpwd=" + account.value("logpwd").toString() + "&newpwd=" + md5HexDashed("n");
        QCOMPARE(QJsonDocument::fromJson(fetch(target).body).object().value("result").toString(), result);
        return;
    }
    QCOMPARE(changePassword(name, oldPassword, "new-pass"), result);
}

void tst_DemoAccountService::changedPasswordOpensTheTradeLogin()
{
    const QJsonObject account = apply("用户甲");
    const QString name = account.value("logname").toString();
    const QString password = account.value("logpwd").toString();
    QCOMPARE(changePassword(name, password, "neu1"), QStringLiteral("T"));
    // A second change needs the new password as the old one.
    QCOMPARE(changePassword(name, password, "neu2"), QStringLiteral("B"));
    {
        // The inner block ends the refused session before the next one opens, as both use the same
        // global trade data.
        Session session(*m_centre);
        QCOMPARE(session.login(name, password), (QVariantList{1, "密码错误"}));
    }
    Session session(*m_centre);
    QCOMPARE(session.login(name, "neu1"), (QVariantList{0, "登录成功"}));
}

void tst_DemoAccountService::closingPositions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("result");
    // The quantity left in the part that was closed, or -1 when the position is gone. Result 1 is
    // a fill, 4 more than that part holds, 27 a quantity that is not valid; address 2 closes the
    // value-insured part.
    QTest::addColumn<double>("left");
    // The seed: AG bought 3 (ordinary), CU bought 2 and 1 value-insured, AU
    // sold 2 value-insured, AL sold 5.
    QTest::newRow("all of a buy") << "AG" << 3.0 << 0 << 1 << -1.0;
    QTest::newRow("part of a sell, address 1") << "AL" << 2.0 << 1 << 1 << 3.0;
    QTest::newRow("value-insured fraction") << "AU" << 0.5 << 2 << 1 << 1.5;
    // The 2 bought ordinarily remain, so the position is still listed and its insured part reads
    // 0, not -1.
    QTest::newRow("the value-insured part alone") << "CU" << 1.0 << 2 << 1 << 0.0;
    QTest::newRow("more than held") << "AG" << 4.0 << 0 << 4 << 3.0;
    // AU has no ordinary quantity, so even 1 is too much; the 2 left are the insured ones.
    QTest::newRow("ordinary quantity of a value-insured position") << "AU" << 1.0 << 0 << 4 << 2.0;
    QTest::newRow("nothing") << "AG" << 0.0 << 0 << 27 << 3.0;
    QTest::newRow("negative") << "AG" << -1.0 << 0 << 27 << 3.0;
    QTest::newRow("fraction outside address 2") << "AG" << 1.5 << 0 << 27 << 3.0;
}

void tst_DemoAccountService::closingPositions()
{
    QFETCH(QString, code);
    QFETCH(double, number);
    QFETCH(int, address);
    QFETCH(int, result);
    QFETCH(double, left);
    Session session(*m_centre);
    QCOMPARE(session.login("demo", "demo123").value(0).toInt(), 0);
    CPositionsDTO position;
    for (const CPositionsDTO& p : qAsConst(positionList)) {
        if (p.mmcode == code)
            position = p;
    }
    QVERIFY(position.id != 0);
    const double balance = bankRoll.price;
    QKelvoTrade* trade = session.root->session();
    // Set up before the order goes out, so that the reloads it brings are counted from the start.
    KelvoTest_SignalWaiter loads(trade, &QKelvoTrade::signal_bankRollChange);
    TradeRequest* close = trade->slot_addOrder(code, position.Isbuy ? 0 : 1, number, 1, 1, position.id, 0, 0, 1, 0, 0,
                                               0, -1, position.commodity, QString(), address);
    QVERIFY(close);
    QCOMPARE(close->id(), quint32(position.id));
    KelvoTest_SignalWaiter results(close, &TradeRequest::answered);
    QVERIFY(results.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(results.at(0), (QVariantList{result}));
    // The answer brings a reload of the account.
    QVERIFY(loads.wait(2, kKelvoTestPatienceMs));
    double held = -1;
    for (const CPositionsDTO& p : qAsConst(positionList)) {
        // The insured quantity is read for address 2 and also where no ordinary one exists: AU
        // closed at address 0 has number 0, so its bjnumber of 2 is compared.
        if (p.id == position.id)
            held = address == 2 || position.number == 0 ? p.bjnumber : p.number;
    }
    QCOMPARE(held, left);
    if (result != 1) {
        // A refused order must leave the balance exactly as it was, with no fee taken.
        QCOMPARE(bankRoll.price, balance);
        return;
    }
    // Filled at the closing side's best price, near the opening price;
    // the fee comes off.
    const CMerpDTO merp = merpMap.value(code);
    const double fee = merp.ucgldealcostbuy * number * merp.mpamount / 1000.0;
    QVERIFY(bankRoll.price != balance);
    // The balance may move either way by a fifth of opening price times quantity, plus the fee and
    // 1: for 2 closed of a position opened at 100, by less than 41 and the fee.
    QVERIFY(qAbs(bankRoll.price - balance) < position.price * number * 0.2 + fee + 1);
}

void tst_DemoAccountService::detailsAndProductPage()
{
    const QJsonArray details
        = QJsonDocument::fromJson(fetch(m_settings.merpPropertyPath).body).object().value("mer").toArray();
    QCOMPARE(details.size(), 10);
    QSet<int> kinds;
    for (const QJsonValue& value : details) {
        const QJsonObject detail = value.toObject();
        for (const char* key : {"MUName", "SPPack", "SQQuality", "SMMcode", "SMName"})
            QVERIFY2(!detail.value(key).toString().isEmpty(), key);
        kinds << detail.value("SMCale").toInt() << detail.value("SACale").toInt() << detail.value("SPCale").toInt();
    }
    // Equality asks for two things: each of the three values occurs somewhere in the details, and
    // no other value does.
    QCOMPARE(kinds, (QSet<int>{0, 100, 1000}));
    const QJsonObject first = details.at(0).toObject();
    const Fetched page = fetch("/merp/product.aspx?productId=" + QString::number(first.value("SMid").toInt()));
    QCOMPARE(page.status, 200);
    QVERIFY(QString::fromUtf8(page.body).contains(first.value("SMName").toString()));
    QVERIFY(QString::fromUtf8(page.body).contains(first.value("MUName").toString()));
    QCOMPARE(fetch("/merp/product.aspx?productId=999").status, 404);
    QCOMPARE(fetch("/merp/product.aspx?productId=-1").status, 404);

    // The lister page shows the name it was given, escaped.
    QCOMPARE(m_settings.listerPagePath, QStringLiteral("/merp/lister.aspx"));
    // The name decodes to "<b>张&"; its "&" is sent as %26 because a bare one would end the
    // parameter.
    const Fetched lister = fetch("/merp/lister.aspx?logname=%3Cb%3E%E5%BC%A0%26");
    QCOMPARE(lister.status, 200);
    QVERIFY(QString::fromUtf8(lister.body).contains(QStringLiteral("&lt;b&gt;张&amp;")));
    QVERIFY(!QString::fromUtf8(lister.body).contains("<b>"));
    // An empty name is answered as a missing page, not as a page without a name.
    QCOMPARE(fetch("/merp/lister.aspx?logname=").status, 404);
}

QTEST_MAIN(tst_DemoAccountService)
#include "tst_DemoAccountService.moc"
