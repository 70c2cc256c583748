/*
 * Builds a real main window for each case and checks the commodity class page inside it. The flags
 * passed to makeWindow decide whether the page exists and whether a trading plug-in stands behind
 * it. The tests then reach the page through execFunc, as a menu or button would, or call
 * setMerpCode on it directly. What the plug-in was told is read back from the fake's recorded
 * commands, so these are cleared after the window is built and before the call under test.
 */
#include "ITradeInf.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MerpClass.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_PluginFolder.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QLayout>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

// The commodity class page of the main window on market 7 of the market
// fixture: a blue page without trading, the fake plug-in's class window and
// the codes it is sent with trading.
class tst_MerpClassPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void existsWithItsFlag_data();
    void existsWithItsFlag();
    void blueWithoutTrading();
    void holdsThePluginsClassWindow();
    void sameCodeSentTwice();
    void codeOfFunction_data();
    void codeOfFunction();

private:
    void makeWindow(unsigned int flags);
    KelvoAnalystUi_MerpClass* page() const { return m_window->findChild<KelvoAnalystUi_MerpClass*>(); }
    // Made anew over the trade helper's root at each call, so it follows the current window. It
    // needs a window built with F_HAS_TRADE0, since without that flag tradeHelper() is null.
    KelvoTest_FakeTrade fake() const { return KelvoTest_FakeTrade(m_window->tradeHelper()->root()); }

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

void tst_MerpClassPage::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    m_plugins.reset(new KelvoTest_PluginFolder);
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem0.so"), KelvoTest_PluginFolder::FakeTrade));
}

void tst_MerpClassPage::cleanup()
{
    // The window goes first, while the plug-in folder and the market it was built on still exist.
    m_window.reset();
    m_plugins.reset();
    m_market.reset();
}

void tst_MerpClassPage::makeWindow(unsigned int flags)
{
    // The old window is destroyed before the flags change. The reset below would otherwise
    // construct the new window while the old one still lived, because its argument is evaluated
    // first.
    m_window.reset();
    m_market->config().flags = flags;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    // A trade helper exists exactly when F_HAS_TRADE0 is set; fake() depends on this.
    QCOMPARE(bool(m_window->tradeHelper()), bool(flags & F_HAS_TRADE0));
}

void tst_MerpClassPage::existsWithItsFlag_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("exists");
    QTest::newRow("with its flag") << unsigned(F_USE_MERP_CLASS) << true;
    QTest::newRow("without") << 0u << false;
}

void tst_MerpClassPage::existsWithItsFlag()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, exists);
    makeWindow(flags);
    QCOMPARE(bool(page()), exists);
    // Without the page the function must leave the stack on whatever it showed, so that widget is
    // remembered before the call.
    QWidget* before = m_window->form()->stack->currentWidget();
    m_window->execFunc(FUNC_MERP_CLASS, QStringLiteral("AG"));
    QWidget* now = m_window->form()->stack->currentWidget();
    QCOMPARE(now, exists ? static_cast<QWidget*>(page()) : before);
    if (exists)
        QCOMPARE(m_window->form()->stack->indexOf(page()), m_window->form()->stack->count() - 1);
}

void tst_MerpClassPage::blueWithoutTrading()
{
    makeWindow(F_USE_MERP_CLASS);
    // A layout is a child object too, so an empty list means neither a plug-in window nor a layout
    // was made.
    QVERIFY(page()->children().isEmpty());
    // The capture has to exist before the call, as the line it looks for is logged during
    // execFunc.
    KelvoTest_DebugCapture capture;
    m_window->execFunc(FUNC_MERP_CLASS, QStringLiteral("AG"));
    QVERIFY(capture.lines().contains(QStringLiteral("KelvoAnalystUi_MerpClass::setMerpCode \"AG\"")));
    // A fixed size makes the sampled points meaningful: the first pixel, the middle and the last
    // pixel of 120 by 80, which is 119,79. The grab renders the page without the window being
    // shown.
    page()->resize(120, 80);
    const QImage picture = page()->grab().toImage();
    QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(picture.pixelColor(60, 40), QColor(Qt::blue));
    QCOMPARE(picture.pixelColor(119, 79), QColor(Qt::blue));
}

void tst_MerpClassPage::holdsThePluginsClassWindow()
{
    makeWindow(F_USE_MERP_CLASS | F_HAS_TRADE0);
    QWidget* window = page()->findChild<QWidget*>(QStringLiteral("KelvoTest_FakeClassWindow"));
    QVERIFY(window);
    // findChild also searches deeper levels, so the direct parent is checked separately.
    QCOMPARE(window->parentWidget(), static_cast<QWidget*>(page()));
    // The same widget the plug-in hands out for the class window.
    QCOMPARE(m_window->tradeInterface()->widgetFor(page(), 1), window);
    QVERIFY(page()->layout());
    // First in the layout and with margins of zero on all sides, the plug-in's window reaches the
    // edges of the page.
    QCOMPARE(page()->layout()->indexOf(window), 0);
    QCOMPARE(page()->layout()->contentsMargins(), QMargins());
}

void tst_MerpClassPage::sameCodeSentTwice()
{
    makeWindow(F_USE_MERP_CLASS | F_HAS_TRADE0);
    // Drops what building the window may have sent, so that the count below covers just the two
    // calls.
    fake().clearCommands();
    page()->setMerpCode(QStringLiteral("AG"));
    // The page must not swallow a repeated code: two calls with "AG" give two commands, each with
    // a list of one text.
    page()->setMerpCode(QStringLiteral("AG"));
    const QList<KelvoTest_FakeTrade::Command> sent = fake().commands(CmdShowMerpClass);
    QCOMPARE(sent.size(), 2);
    for (const KelvoTest_FakeTrade::Command& command : sent)
        QCOMPARE(command.paras, QVariant(QVariantList{QStringLiteral("AG")}));
}

void tst_MerpClassPage::codeOfFunction_data()
{
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("sent");
    // A given code wins over the focused one: AU is sent although AG has the focus.
    QTest::newRow("the code given") << QVariant(QStringLiteral("AU")) << "AG" << "AU";
    QTest::newRow("an empty text: the focused") << QVariant(QString()) << "AU" << "AU";
    QTest::newRow("an empty text, nothing focused: the first") << QVariant(QString()) << QString() << "AG";
    QTest::newRow("no para: the focused") << QVariant() << "AU" << "AU";
    // The int 0 is a value and not an empty para. It is turned into the text "0" and sent, and the
    // focused AU is not used.
    QTest::newRow("the int 0 after login") << QVariant(0) << "AU" << "0";
}

void tst_MerpClassPage::codeOfFunction()
{
    QFETCH(QVariant, para);
    QFETCH(QString, focused);
    QFETCH(QString, sent);
    // The focus helper is a singleton, so the case without a focus first makes sure that none is
    // left from an earlier row.
    if (!focused.isEmpty())
        KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(
            m_market->pool()->findMerp(KelvoTest_MarketFixture::kMarket, focused));
    else
        QVERIFY(!KelvoAnalyst_FocusMerpHelper::instance()->currentMerp());
    makeWindow(F_USE_MERP_CLASS | F_HAS_TRADE0);
    // The focus is set and the window built by now; the single command expected below can come
    // from execFunc alone.
    fake().clearCommands();
    m_window->execFunc(FUNC_MERP_CLASS, para);
    const QList<KelvoTest_FakeTrade::Command> commands = fake().commands(CmdShowMerpClass);
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).paras, QVariant(QVariantList{sent}));
    QCOMPARE(m_window->form()->stack->currentWidget(), static_cast<QWidget*>(page()));
}

int main(int argc, char* argv[])
{
    tst_MerpClassPage test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_MerpClassPage.moc"
