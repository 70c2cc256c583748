/*
 * Builds the main window over a folder of trading plug-ins and checks which library it binds,
 * where the plug-in's widget lands and how signals and quotes pass between the two. init() sets up
 * a test market centre, the data manager and the folder; a test then adds library files and sets
 * the configuration flags before it creates the window, because the binding is already settled
 * when the constructor returns. From there TradeHelper leads to the plug-in's root object, which
 * KelvoTest_FakeTrade wraps to emit signals and read back received commands.
 */
#include "DataManagerFixture.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_PluginFolder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

using Files = QMap<QString, int>;

// The digit goes with the flag: F_HAS_TRADE0 asks for this file, F_HAS_TRADE1 for the other, and
// F_HAS_TRADE0 decides when both are set.
const QString kTrade0 = QStringLiteral("KelvoTradeSystem0.so");
const QString kTrade1 = QStringLiteral("KelvoTradeSystem1.so");

// True when a library of that path is loaded in this process.
bool isLoaded(const QString& path)
{
    // Qt shares a library's state between loaders of the same path, so this fresh loader sees what
    // the window has loaded. Destroying it unloads nothing.
    return QPluginLoader(path).isLoaded();
}

} // namespace

// The alias is needed here as well: the comma in QMap<QString, int> would split the macro's
// argument.
Q_DECLARE_METATYPE(Files)

// The main window binds the trading plug-in of its configuration from the
// plug-in folder, or leaves trading off for the run.
class tst_TradeBinding : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pluginByFlags_data();
    void pluginByFlags();
    void defaultFolderIsBesideTheProgram();
    void widgetSitsInThePanel();
    void closeButtonHidesThePanel();
    void linkStateReachesTheIndicator_data();
    void linkStateReachesTheIndicator();
    void rootDiesWithTheWindowLibraryStays();
    void pendingLoginIsKept();
    void realPluginBinds();
    void quoteReachesThePlugin_data();
    void quoteReachesThePlugin();

private:
    void bindFake(unsigned int flags = F_HAS_TRADE0);

    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_loginLink;
    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

void tst_TradeBinding::init()
{
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG"), QStringLiteral("AU")});
    m_centre->answerLogins(42);
    m_f.reset(new DataManagerFixture);
    m_plugins.reset(new KelvoTest_PluginFolder);
}

void tst_TradeBinding::cleanup()
{
    // The window goes first, while the data manager and the plug-in folder it was built on still
    // exist.
    m_window.reset();
    m_f->dm()->stopLinks();
    // The data manager is made to drop its pointer before the link behind it is freed in the next
    // line.
    m_f->dm()->setLoginLink(nullptr);
    m_loginLink.reset();
    m_plugins.reset();
    m_f.reset();
    m_centre.reset();
}

void tst_TradeBinding::bindFake(unsigned int flags)
{
    QVERIFY(m_plugins->add(kTrade0, KelvoTest_PluginFolder::FakeTrade));
    // Assigns the whole word, so flags set earlier are gone.
    m_f->config().flags = flags;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QVERIFY(m_window->tradeHelper());
}

void tst_TradeBinding::pluginByFlags_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("bound");

    const Files both{{kTrade0, KelvoTest_PluginFolder::FakeTrade}, {kTrade1, KelvoTest_PluginFolder::FakeTrade}};
    QTest::newRow("both sections load …0") << unsigned(F_HAS_TRADE0 | F_HAS_TRADE1) << both << kTrade0;
    QTest::newRow("trade0 alone loads …0") << unsigned(F_HAS_TRADE0) << both << kTrade0;
    QTest::newRow("trade1 alone loads …1") << unsigned(F_HAS_TRADE1) << both << kTrade1;
    QTest::newRow("both sections never fall back to …1")
        << unsigned(F_HAS_TRADE0 | F_HAS_TRADE1) << Files{{kTrade1, KelvoTest_PluginFolder::FakeTrade}} << QString();
    QTest::newRow("trade1 alone never takes …0")
        << unsigned(F_HAS_TRADE1) << Files{{kTrade0, KelvoTest_PluginFolder::FakeTrade}} << QString();
    QTest::newRow("no file") << unsigned(F_HAS_TRADE0) << Files() << QString();
    QTest::newRow("a file that is no library")
        << unsigned(F_HAS_TRADE0) << Files{{kTrade0, KelvoTest_PluginFolder::NotALibrary}} << QString();
    QTest::newRow("a library without the interface")
        << unsigned(F_HAS_TRADE0) << Files{{kTrade0, KelvoTest_PluginFolder::Foreign}} << QString();
    QTest::newRow("no trading section loads nothing") << 0u << both << QString();
}

void tst_TradeBinding::pluginByFlags()
{
    QFETCH(unsigned int, flags);
    QFETCH(Files, files);
    QFETCH(QString, bound);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(m_plugins->add(it.key(), KelvoTest_PluginFolder::Kind(it.value())));
    // F_USE_REGISTER has nothing to do with trading; it is there to show that switching trading
    // off leaves other bits alone.
    m_f->config().flags = flags | F_USE_REGISTER;

    m_window.reset(new KelvoAnalystUi_MainWindow);
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    KelvoAnalystUi_MainWindow::TradeHelper* helper = m_window->tradeHelper();
    QCOMPARE(helper != nullptr, !bound.isEmpty());
    QCOMPARE(KelvoAnalystUi_MainWindow::TradeHelper::instance(), helper);
    QCOMPARE(m_window->tradeInterface() != nullptr, !bound.isEmpty());
    // Trading is off for the run unless a plug-in is bound; the other flags
    // stay as they were.
    QCOMPARE(KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED), !bound.isEmpty());
    QCOMPARE(m_f->config().flags & ~F_TRADING_ENABLED, unsigned(F_USE_REGISTER));
    // The window is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the widget itself was hidden.
    QCOMPARE(ui->trade_container->isHidden(), bound.isEmpty());
    QCOMPARE(ui->indicator_trade->isHidden(), bound.isEmpty());
    QCOMPARE(m_f->dm()->ui()->tradeInterface(), m_window->tradeInterface());
    if (!bound.isEmpty()) {
        QCOMPARE(helper->fileName(), QFileInfo(m_plugins->filePath(bound)).absoluteFilePath());
        QVERIFY(KelvoTest_FakeTrade(helper->root()).isFake());
        // The interface may lie at another address than the QObject that root() returns.
        // qt_metacast() gives the interface's own address, so the two are compared as plain
        // pointers.
        QCOMPARE(static_cast<void*>(m_window->tradeInterface()), helper->root()->qt_metacast(ITradeInf_iid));
    }
    for (const QString& name : {kTrade0, kTrade1}) {
        // A name missing from the row gives -1. Just the complete fakes are asked about: the bound
        // one has to be loaded, and the other must not be.
        const bool library = files.value(name, -1) == KelvoTest_PluginFolder::FakeTrade;
        if (library)
            QCOMPARE(isLoaded(m_plugins->filePath(name)), name == bound);
    }
}

void tst_TradeBinding::defaultFolderIsBesideTheProgram()
{
    // The default shows only once the fixture's folder is gone.
    m_plugins.reset();
    QCOMPARE(KelvoAnalystUi_MainWindow::TradeHelper::pluginFolder(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/"));
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral("/elsewhere"));
    QCOMPARE(KelvoAnalystUi_MainWindow::TradeHelper::pluginFolder(), QStringLiteral("/elsewhere"));
    // A null string brings the default back. The setting is static and would otherwise outlast
    // this test.
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QString());
    QCOMPARE(KelvoAnalystUi_MainWindow::TradeHelper::pluginFolder(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/"));
}

void tst_TradeBinding::widgetSitsInThePanel()
{
    bindFake();
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    QWidget* widget = m_window->tradeHelper()->tradeWidget();
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), QStringLiteral("KelvoTest_FakeTradeWidget"));
    QCOMPARE(widget->parentWidget(), ui->trade_container);
    auto* layout = qobject_cast<QHBoxLayout*>(ui->trade_container->layout());
    QVERIFY(layout);
    QCOMPARE(layout->indexOf(widget), 0);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(layout->stretch(0), 0);
}

void tst_TradeBinding::closeButtonHidesThePanel()
{
    bindFake();
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    QPushButton* close = m_window->tradeHelper()->closeButton();
    QVERIFY(close);
    QCOMPARE(close->parentWidget(), ui->trade_container);
    QCOMPARE(close->property("func"), QVariant(int(FUNC_TRADE_PANEL)));
    QCOMPARE(close->property("para"), QVariant(0));
    // Clears the hidden flag, so that the check after the click sees a change made by the click.
    ui->trade_container->show();
    close->click();
    QVERIFY(ui->trade_container->isHidden());
    QVERIFY(!m_window->isExecuting());

    // The user menu brings it back, for users; a visitor has no panel.
    m_window->initAfterLogin();
    ui->trade_container->hide();
    QVERIFY(m_window->tradePanelAction()->isVisible());
    m_window->tradePanelAction()->trigger();
    QVERIFY(!ui->trade_container->isHidden());
    m_window->tradePanelAction()->trigger();
    QVERIFY2(!ui->trade_container->isHidden(), "the row shows the panel, it does not toggle it");
    m_f->config().setFlag(F_VISITOR, true);
    m_window->initAfterLogin();
    QVERIFY(!m_window->tradePanelAction()->isVisible());
}

void tst_TradeBinding::linkStateReachesTheIndicator_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("shown");
    QTest::newRow("connected") << 1 << QStringLiteral("交易链接已连接")
                               << int(KelvoAnalystUi_NetstateIndicator::Connected);
    // The empty tip means that the tool tip isn't checked in this row.
    QTest::newRow("not connected") << 0 << QString() << int(KelvoAnalystUi_NetstateIndicator::NotConnected);
}

void tst_TradeBinding::linkStateReachesTheIndicator()
{
    QFETCH(int, state);
    QFETCH(QString, tip);
    QFETCH(int, shown);
    bindFake();
    KelvoAnalystUi_NetstateIndicator* indicator = m_window->form()->indicator_trade;
    QCOMPARE(indicator->caption(), QStringLiteral("交易链接"));
    KelvoTest_FakeTrade fake(m_window->tradeHelper()->root());
    // Puts the indicator in a third state first, so both rows have to see a change, also if it
    // starts as not connected.
    fake.emitReconnect();
    QCOMPARE(indicator->state(), int(KelvoAnalystUi_NetstateIndicator::Reconnecting));
    fake.emitNetState(state);
    QCOMPARE(indicator->state(), shown);
    if (!tip.isEmpty())
        QCOMPARE(indicator->toolTip(), tip);
}

void tst_TradeBinding::rootDiesWithTheWindowLibraryStays()
{
    bindFake();
    const QString path = m_window->tradeHelper()->fileName();
    QPointer<QObject> root = m_window->tradeHelper()->root();
    QPointer<QWidget> widget = m_window->tradeHelper()->tradeWidget();
    // The helper is the root's QObject parent, and this is what deletes the root when the window
    // takes the helper down.
    QCOMPARE(root->parent(), static_cast<QObject*>(m_window->tradeHelper()));
    m_window.reset();
    QVERIFY(root.isNull());
    QVERIFY(widget.isNull());
    QVERIFY(!KelvoAnalystUi_MainWindow::TradeHelper::instance());
    QVERIFY(isLoaded(path));
}

void tst_TradeBinding::pendingLoginIsKept()
{
    bindFake();
    KelvoAnalystUi_MainWindow::TradeHelper* helper = m_window->tradeHelper();
    QVERIFY(helper->pendingLogin().isNull());
    QSharedPointer<KelvoAnalyst_JsonParserLogin> result(new KelvoAnalyst_JsonParserLogin);
    // A weak pointer watches without owning. Once result is reset, the helper's reference is what
    // keeps the object alive, and it goes with the window.
    QWeakPointer<KelvoAnalyst_JsonParserLogin> watch = result;
    helper->setPendingLogin(result);
    result.reset();
    QCOMPARE(helper->pendingLogin().data(), watch.toStrongRef().data());
    QVERIFY(!watch.isNull());
    m_window.reset();
    QVERIFY(watch.isNull());
}

void tst_TradeBinding::realPluginBinds()
{
    // Replaces the fixture's folder by a directory that the build passes in as a string literal;
    // it must be set before the window looks there.
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_PLUGIN_DIR));
    m_f->config().flags = F_HAS_TRADE0;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    KelvoAnalystUi_MainWindow::TradeHelper* helper = m_window->tradeHelper();
    QVERIFY(helper);
    QCOMPARE(helper->fileName(), QStringLiteral(KELVO_PLUGIN_DIR "/KelvoTradeSystem0.so"));
    QCOMPARE(QByteArray(helper->root()->metaObject()->className()), QByteArray("KelvoTradeSystem"));
    QVERIFY(helper->tradeWidget());
    QCOMPARE(helper->tradeWidget()->parentWidget(), m_window->form()->trade_container);
    QVERIFY(!m_window->tradeInterface()->isTestUser());
    QPointer<QObject> root = helper->root();
    m_window.reset();
    QVERIFY(root.isNull());
}

void tst_TradeBinding::quoteReachesThePlugin_data()
{
    QTest::addColumn<bool>("bound");
    QTest::newRow("bound plug-in") << true;
    QTest::newRow("missing plug-in") << false;
}

void tst_TradeBinding::quoteReachesThePlugin()
{
    QFETCH(bool, bound);
    // Without the file the fake sits under the other name, where nothing
    // looks for it.
    QVERIFY(m_plugins->add(bound ? kTrade0 : kTrade1, KelvoTest_PluginFolder::FakeTrade));
    m_f->config().flags = F_HAS_TRADE0;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QCOMPARE(m_window->tradeHelper() != nullptr, bound);

    // The login link is handed to m_loginLink and has to live until cleanup() has detached it from
    // the data manager.
    const QSharedPointer<KelvoAnalyst_JsonParserLogin> result = m_f->login(*m_centre, &m_loginLink);
    QVERIFY(result && result->status == 0);
    m_f->dm()->startLinks(*result);
    // A quote sent before the subscription has arrived might find no one to receive it.
    QVERIFY(m_centre->waitForSubscription(0));
    // Connected before the quote is sent, so the signal can't slip by before wait().
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    // The quote's time is the current epoch second plus 8 * 3600 = 28800, that is eight hours
    // ahead of UTC.
    m_centre->sendQuote(
        0, 1, QStringLiteral("AU"),
        KelvoTest_MarketFrames::quoteWords(2345.25f, 100, QDateTime::currentSecsSinceEpoch() + 8 * 3600));
    QVERIFY(changes.wait(1, kKelvoTestPatienceMs));
    // Without a plug-in the quote still has to reach the data pool, which the wait above has
    // shown; trading stays off and the library under the other name stays unloaded.
    if (!bound) {
        QVERIFY(!m_window->tradeInterface());
        QVERIFY(!KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED));
        QVERIFY(!isLoaded(m_plugins->filePath(kTrade1)));
        return;
    }
    KelvoTest_FakeTrade fake(m_window->tradeHelper()->root());
    const QList<KelvoTest_FakeTrade::Command> quotes = fake.commands(CmdPriceData);
    QCOMPARE(quotes.size(), 1);
    const QVariantList list = quotes.at(0).paras.toList();
    QCOMPARE(list.size(), int(PD_EntryCount));
    QCOMPARE(list.at(PD_Market), QVariant(1));
    QCOMPARE(list.at(PD_Code), QVariant(QStringLiteral("AU")));
    // From PD_Price9 up to PD_LastPrice the list holds pairs, a float at i and an int at i + 1.
    // The types are checked through userType(), since a value comparison may convert and hide a
    // wrong type.
    for (int i = PD_Price9; i < PD_LastPrice; i += 2) {
        QCOMPARE(list.at(i).userType(), int(QMetaType::Float));
        QCOMPARE(list.at(i + 1).userType(), int(QMetaType::Int));
    }
    QCOMPARE(list.at(PD_LastPrice).userType(), int(QMetaType::Float));
    QCOMPARE(list.at(PD_LastPrice).toFloat(), 2345.25f);
    QCOMPARE(list.at(PD_Word1).userType(), int(QMetaType::Float));
}

int main(int argc, char* argv[])
{
    // Made before the helper gets argc and argv, so widgets must not be created in its
    // constructor; the members stay empty until init().
    tst_TradeBinding test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_TradeBinding.moc"
