/*
 * Checks account decisions, mainly by table: a QtTest data function supplies the rows, and its
 * partner builds a fresh KelvoDemo_Accounts for each row, asks it one question and compares the
 * answer. Both login checks answer with the same codes: 0 lets the user in, 2 means the name is
 * not known and 3 means the password does not match. The web check answers yes or no to a token
 * made from name and password. Rows share no account object, so their order does not matter.
 */
#include "GbkCodec.h"
#include "KelvoDemo_Accounts.h"
#include "Md5.h"

#include <QtTest>

// Who the demonstration centre lets in, on the market-data login (password
// as typed or as the build's digest) and on the trade login (dashed digest).
class tst_DemoAccounts : public QObject
{
    Q_OBJECT

private slots:
    void marketLogin_data();
    void marketLogin();
    void tradeLogin_data();
    void tradeLogin();
    void visitorWithoutAccount();
    void webTokens_data();
    void webTokens();
};

namespace {

QString lowerDigest(const QString& password)
{
    // MD5 works on bytes, so the text is turned into GBK first; for a password outside ASCII
    // another encoding would give another digest.
    return md5HexLower(GbkCodec::fromUnicode(password));
}

} // namespace

void tst_DemoAccounts::marketLogin_data()
{
    QTest::addColumn<bool>("md5Login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("demo") << false << "demo"
                          << "demo123" << 0;
    QTest::newRow("demo, wrong password") << false << "demo"
                                          << "demo12" << 3;
    QTest::newRow("demo, empty password") << false << "demo"
                                          << "" << 3;
    // One letter's case turns the known name into an unknown one: the answer is 2 although the
    // password would fit demo.
    QTest::newRow("names are case-sensitive") << false << "Demo"
                                              << "demo123" << 2;
    QTest::newRow("unknown user") << false << "nobody"
                                  << "demo123" << 2;
    QTest::newRow("empty name") << false << ""
                                << "" << 2;
    QTest::newRow("visitor") << false << "guest"
                             << "guest" << 0;
    QTest::newRow("visitor, wrong password") << false << "guest"
                                             << "demo123" << 3;
    // With md5Login false the password is compared as clear text, so even the right digest of
    // demo123 is a wrong password, 3. With true it is the other way round, and the clear text gets
    // 3.
    QTest::newRow("a digest where the build sends text") << false << "demo" << lowerDigest("demo123") << 3;
    QTest::newRow("demo with digests") << true << "demo" << lowerDigest("demo123") << 0;
    QTest::newRow("plain text where the build sends digests") << true << "demo"
                                                              << "demo123" << 3;
    QTest::newRow("visitor with digests") << true << "guest" << lowerDigest("guest") << 0;
    // The digest is compared as text, letter case included: the same 32 hex digits in upper case
    // are refused.
    QTest::newRow("upper-case digest") << true << "demo" << lowerDigest("demo123").toUpper() << 3;
}

void tst_DemoAccounts::marketLogin()
{
    QFETCH(bool, md5Login);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, result);
    // The visitor's name and password come in through the constructor, while demo is known without
    // being passed in.
    const KelvoDemo_Accounts accounts("guest", "guest", md5Login);
    QCOMPARE(int(accounts.checkMarketLogin(name, password)), result);
}

void tst_DemoAccounts::tradeLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("demo, dashed digest") << "demo" << md5HexDashed("demo123") << 0;
    // The trade login takes the clear text as well as the dashed digest, unlike the market login,
    // where md5Login decides which form counts.
    QTest::newRow("demo, clear text") << "demo"
                                      << "demo123" << 0;
    QTest::newRow("demo, lower-case digest") << "demo" << lowerDigest("demo123") << 3;
    QTest::newRow("demo, digest of another password") << "demo" << md5HexDashed("demo1234") << 3;
    // The digest matches the visitor's password, yet the answer is 2 and not 3: for the trade
    // login this name does not exist.
    QTest::newRow("the visitor does not trade") << "guest" << md5HexDashed("guest") << 2;
    QTest::newRow("simulation user") << "moni01" << md5HexDashed("moni123") << 0;
    QTest::newRow("simulation user, demo's password") << "moni01" << md5HexDashed("demo123") << 3;
    QTest::newRow("unknown user") << "moni02" << md5HexDashed("moni123") << 2;
}

void tst_DemoAccounts::tradeLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, result);
    const KelvoDemo_Accounts accounts("guest", "guest", false);
    QCOMPARE(int(accounts.checkTradeLogin(name, password)), result);
}

void tst_DemoAccounts::visitorWithoutAccount()
{
    // A build without a visitor account has only the user.
    const KelvoDemo_Accounts accounts(QString(), QString(), false);
    QCOMPARE(int(accounts.checkMarketLogin("", "")), 2);
    QVERIFY(accounts.find("demo"));
    // Compared by uid, which shows that find() leads to the same account as user().
    QCOMPARE(accounts.find("demo")->uid, accounts.user().uid);
    QVERIFY(!accounts.find("guest"));
}

void tst_DemoAccounts::webTokens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("demo") << "demo"
                          << "A6-EC-AE-06-DF-D9-21-47-3B-85-6D-78-6F-A3-35-DF" << true;
    QTest::newRow("demo, lower case") << "demo"
                                      << "a6-ec-ae-06-df-d9-21-47-3b-85-6d-78-6f-a3-35-df" << false;
    QTest::newRow("demo's token for moni01") << "moni01"
                                             << "A6-EC-AE-06-DF-D9-21-47-3B-85-6D-78-6F-A3-35-DF" << false;
    // This row spells out how a token is made: the dashed digest of the password is put behind the
    // name, and the dashed digest of that text is the token. The name is part of it, so demo's
    // token cannot serve moni01.
    QTest::newRow("moni01") << "moni01" << md5HexDashed("moni01" + md5HexDashed("moni123")) << true;
    QTest::newRow("the visitor's empty name") << ""
                                              << "86-5B-7C-11-AF-38-2F-BA-B7-45-29-7E-E6-7E-1B-2A" << true;
    // The token is built correctly for this name, so the refusal comes from the name having no
    // account.
    QTest::newRow("unknown name, empty password's token")
        << "nobody" << md5HexDashed("nobody" + md5HexDashed("")) << false;
    QTest::newRow("no token") << "demo"
                              << "" << false;
}

void tst_DemoAccounts::webTokens()
{
    QFETCH(QString, name);
    QFETCH(QString, token);
    QFETCH(bool, accepted);
    const KelvoDemo_Accounts accounts("guest", "guest", false);
    QCOMPARE(accounts.checkWebToken(name, token), accepted);
}

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// class is complete.
QTEST_GUILESS_MAIN(tst_DemoAccounts)

#include "tst_DemoAccounts.moc"
