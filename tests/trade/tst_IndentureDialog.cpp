/*
 * Tests the contract dialog from the address it builds to the answer it returns, with a local
 * responder serving the page. AgreementUrl is global state: tests that change it put the old value
 * back right after setIndentureInfo, so the dialog has to read it during that call. askForContract
 * does this for the tests about answering, which need a page that loaded, failed or was never
 * requested.
 */
#include "KelvoAnalystUi_WebView.h"
#include "KelvoTest_WaitFor.h"
#include "QPeltClient_IndentureDialog.h"
#include "TradeSessionFixture.h"
#include "TradeSettings.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

namespace {

// The test rows carry these values as int, and the test casts them back to PageSource.
enum PageSource { ServedPage, RefusedConnection, NoWebAddress, NothingAsked };

// Points the contract address at source and asks dialog for a contract;
// returns once the dialog's page has finished whatever load it began.
bool askForContract(QPeltClient_IndentureDialog& dialog, KelvoTest_HttpResponder& web, PageSource source)
{
    if (source == NothingAsked)
        return true;
    QString address = web.url(QStringLiteral("/merp/agreement.aspx?"));
    if (source == RefusedConnection) {
        // A port of loopback nobody listens on once the probe is gone.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return false;
        // The port must be read while the probe is listening, as serverPort gives 0 afterwards.
        // The probe closes at the end of this block, and only the number lives on in the address.
        address = QStringLiteral("http://127.0.0.1:%1/merp/agreement.aspx?").arg(probe.serverPort());
    } else if (source == NoWebAddress) {
        address = QStringLiteral("file:///etc/hostname?");
    }
    const QString kept = AgreementUrl;
    AgreementUrl = address;
    // The spy is attached before the dialog is asked, so a load that ends during setIndentureInfo
    // is recorded too.
    QSignalSpy finished(dialog.webView(), &QWebView::loadFinished);
    dialog.setOrderPrefix("BL", 5);
    dialog.setIndentureInfo("AG01", "白银", true, 1, 12.5, 0, "", "", "", "", "", 0, 0, 0, 0, 0, 0, false, "");
    AgreementUrl = kept;
    // NoWebAddress starts no load, so there is nothing to wait for. wait() sees only signals that
    // arrive after it starts, so isEmpty() covers one that came earlier. True means that a load
    // ended, not that it succeeded: a refused connection also emits loadFinished.
    return source == NoWebAddress || finished.wait(kKelvoTestPatienceMs) || !finished.isEmpty();
}

} // namespace

// The contract dialog: the address it composes, the page it loads, how it
// answers and its size.
class tst_IndentureDialog : public QObject
{
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void pageAtTheCommodityDecimals_data();
    void pageAtTheCommodityDecimals();
    void onlyAWebAddressLoads_data();
    void onlyAWebAddressLoads();
    void answersOnce_data();
    void answersOnce();
    void agreedOnlyOnceThePageLoaded_data();
    void agreedOnlyOnceThePageLoaded();
    void fixedSize();
};

void tst_IndentureDialog::address_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("isListing");
    QTest::addColumn<QString>("query");
    // The UTF-8 percent-encoding of the name that address() passes in, three bytes for each of its
    // three characters.
    const QString holder = QStringLiteral("%E7%94%A8%E6%88%B7%E7%94%B2");
    QTest::newRow("a position") << "u1" << "3650.50" << false << "id=27&u=u1&n=" + holder + "&t=BL&p=3650.50";
    // address() passes the lister m8 for every row, but lu may appear only when isListing is true.
    QTest::newRow("a listing puts its lister before the price")
        << "u1" << "3650.50" << true << "id=27&u=u1&n=" + holder + "&t=BL&lu=m8&p=3650.50";
    // Left unescaped, a&b would end the value of u at a and start a new parameter named b.
    QTest::newRow("a user with & stays one value") << "a&b" << "1" << false
                                                   << "id=27&u=a%26b&n=" + holder + "&t=BL&p=1";
}

void tst_IndentureDialog::address()
{
    QFETCH(QString, user);
    QFETCH(QString, price);
    QFETCH(bool, isListing);
    QFETCH(QString, query);
    const QString base = QStringLiteral("http://127.0.0.1:9480/merp/agreement.aspx?");
    QCOMPARE(QPeltClient_IndentureDialog::indentureAddress(base, 27, user, QStringLiteral("用户甲"), "BL", price,
                                                            isListing, "m8"),
             base + query);
}

void tst_IndentureDialog::pageAtTheCommodityDecimals_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two decimals") << 2 << 12.5 << "12.50";
    // Six significant digits would ask for a contract at 60000.6.
    QTest::newRow("seven digits") << 2 << 60000.55 << "60000.55";
    // Default number formatting with six significant digits would write 2000000 as 2e+06.
    QTest::newRow("no exponent") << 2 << 2000000.0 << "2000000.00";
    QTest::newRow("three decimals") << 3 << 1234.567 << "1234.567";
}

void tst_IndentureDialog::pageAtTheCommodityDecimals()
{
    QFETCH(int, precision);
    QFETCH(double, price);
    QFETCH(QString, shown);
    TradeSessionFixture f;
    f.web.setDefaultResponse(KelvoTest_HttpResponder::ok("<html><body>contract</body></html>"));
    QVERIFY(f.loginAndLoad());
    // Set after loginAndLoad, so that it replaces whatever precision the load stored for AG01.
    merpMap["AG01"].mpprecision = precision;
    QPeltClient_IndentureDialog dialog;
    dialog.setOrderPrefix("SL", 5);
    dialog.setIndentureInfo("AG01", "白银", false, 3, price, 0, "", "30", "", "", "", 0, 0, 0, 0, 0, 0.003, false,
                            "ignored");
    // The 5 and SL given to setOrderPrefix come back as id and t, and the price carries the
    // decimals of the commodity. The text "ignored" must not appear, and there is no lu parameter.
    const QString target = QStringLiteral("/merp/agreement.aspx?id=5&u=user1&n=%E5%BC%A0%E4%B8%89&t=SL&p=") + shown;
    QVERIFY2(QTest::qWaitFor([&] { return f.web.requests().contains(target); }, kKelvoTestPatienceMs),
             qPrintable(f.web.requests().join(' ')));
    // The view's URL can change later than the request reaches the responder, hence the retry.
    // FullyEncoded keeps the name as percent escapes, so it can be compared with target.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.webView()->url().toString(QUrl::FullyEncoded), f.web.url(target),
                              kKelvoTestPatienceMs);
}

void tst_IndentureDialog::onlyAWebAddressLoads_data()
{
    QTest::addColumn<QString>("agreementUrl");
    QTest::newRow("a file") << "file:///etc/hostname?";
    QTest::newRow("no scheme") << "agreement.aspx?";
    QTest::newRow("empty") << "";
}

void tst_IndentureDialog::onlyAWebAddressLoads()
{
    QFETCH(QString, agreementUrl);
    const QString kept = AgreementUrl;
    AgreementUrl = agreementUrl;
    QPeltClient_IndentureDialog dialog;
    dialog.setOrderPrefix("BL", 1);
    dialog.setIndentureInfo("AG01", "", true, 1, 1, 0, "", "", "", "", "", 0, 0, 0, 0, 0, 0, false, "");
    AgreementUrl = kept;
    // When no load starts there is no signal to wait for, so a fixed pause gives a wrongly started
    // load time to show up in the URL.
    QTest::qWait(100);
    QCOMPARE(dialog.webView()->url(), QUrl("about:blank"));
}

void tst_IndentureDialog::answersOnce_data()
{
    // The column holds object names for findChild, not the captions on the buttons.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("确定 accepts") << "pushButton" << int(QDialog::Accepted);
    QTest::newRow("取消 rejects") << "pushButton_2" << int(QDialog::Rejected);
    QTest::newRow("the title bar's close rejects") << "mCloseBtn" << int(QDialog::Rejected);
}

void tst_IndentureDialog::answersOnce()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    KelvoTest_HttpResponder web;
    web.setDefaultResponse(KelvoTest_HttpResponder::ok("<html><body>contract</body></html>"));
    QPeltClient_IndentureDialog dialog;
    // The page has to be loaded first: 确定 is disabled until then, click() does nothing on a
    // disabled button, and exec() below would never return.
    QVERIFY(askForContract(dialog, web, ServedPage));
    QPushButton* ok = dialog.findChild<QPushButton*>("pushButton");
    QPushButton* cancel = dialog.findChild<QPushButton*>("pushButton_2");
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QPushButton* pressed = dialog.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    // The frame's close button has no picture here (the program's
    // resources): each button is clicked without a position.
    QTimer::singleShot(0, pressed, &QPushButton::click);
    // exec() blocks in its own event loop, which is where the click queued above gets delivered.
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.isVisible(), false);
    // After an answer from 确定 or 取消 both are disabled, so a second click can't answer again. The
    // title bar's close is left out of this check.
    if (button != QLatin1String("mCloseBtn")) {
        QVERIFY(!ok->isEnabled());
        QVERIFY(!cancel->isEnabled());
    }
}

void tst_IndentureDialog::agreedOnlyOnceThePageLoaded_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("agreeable");
    QTest::newRow("the centre's page loaded") << int(ServedPage) << true;
    QTest::newRow("connection refused") << int(RefusedConnection) << false;
    QTest::newRow("no web address: the page stays blank") << int(NoWebAddress) << false;
    QTest::newRow("nothing asked yet: blank") << int(NothingAsked) << false;
}

void tst_IndentureDialog::agreedOnlyOnceThePageLoaded()
{
    QFETCH(int, source);
    QFETCH(bool, agreeable);
    KelvoTest_HttpResponder web;
    web.setDefaultResponse(KelvoTest_HttpResponder::ok("<html><body>contract</body></html>"));
    QPeltClient_IndentureDialog dialog;
    // Shown with show() rather than exec(), so the test keeps control and can look at the dialog
    // before and after the key press.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kKelvoTestPatienceMs));
    QVERIFY(askForContract(dialog, web, PageSource(source)));
    QPushButton* ok = dialog.findChild<QPushButton*>("pushButton");
    QCOMPARE(ok->isEnabled(), agreeable);
    // Enter is 确定's: it agrees exactly when the button may.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.isVisible(), !agreeable);
    // A dialog that was never answered also has the result Rejected, since that is the initial
    // value 0. The visibility check above is what proves it is still open.
    QCOMPARE(dialog.result(), agreeable ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!agreeable) {
        // A direct click on the disabled button must have no effect either, just like Enter.
        ok->click();
        QVERIFY(dialog.isVisible());
    }
}

void tst_IndentureDialog::fixedSize()
{
    QPeltClient_IndentureDialog dialog;
    dialog.show();
    QCOMPARE(dialog.size(), QSize(743, 418));
    // Equal minimum and maximum sizes are what stop the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), QSize(743, 418));
    QCOMPARE(dialog.maximumSize(), QSize(743, 418));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("协议"));
    // Without a system frame the window has no native close button, so the dialog's own mCloseBtn
    // takes that role.
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
}

QTEST_MAIN(tst_IndentureDialog)
#include "tst_IndentureDialog.moc"
