/*
 * Loads the trade plug-in from its shared library the way a host does and drives it through
 * ITradeInf. The first test checks the plug-in's identity, its signals by signature and three
 * commands sent before a login; the second logs in against a test web responder and trade server.
 * Each test deletes the root object at its end, so that the next one starts from a fresh instance.
 */
#include "ITradeInf.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTest_WaitFor.h"

#include <QPluginLoader>
#include <QSignalSpy>
#include <QtTest>

class tst_TradePluginLoad : public QObject
{
    Q_OBJECT

private slots:
    void castsByInterfaceIdAndSignalsCross();
    void logsInThroughTheInterface();
};

namespace {

const QString kPluginPath = QStringLiteral(KELVO_PLUGIN_DIR "/KelvoTradeSystem0.so");

} // namespace

void tst_TradePluginLoad::castsByInterfaceIdAndSignalsCross()
{
    QPluginLoader loader(kPluginPath);
    // metaData() is read without loading the library, so a wrong interface id shows before plug-in
    // code runs.
    QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral("com.kelvo.KelvoPlugin.ITradeInf/1.0"));
    QObject* root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    QCOMPARE(root, loader.instance());

    ITradeInf* trade = qobject_cast<ITradeInf*>(root);
    QVERIFY(trade);
    // The interface part of the object can sit at another address than its QObject part, so the
    // cast is compared with what the object itself returns for the interface id.
    QCOMPARE(static_cast<void*>(trade), root->qt_metacast(ITradeInf_iid));
    QCOMPARE(QByteArray(root->metaObject()->className()), QByteArray("KelvoTradeSystem"));
    QVERIFY(root->qt_metacast("Singleton<KelvoTradeSystem>"));
    QVERIFY(!trade->isTestUser());

    // The plug-in compiles its own copy of the interface: the host reaches its
    // signals through the object's meta-object, by signature.
    const QMetaObject* meta = root->metaObject();
    for (const char* signal : {"signal_LoginResponse(int,QVariant)", "signal_CmdResponse(int,QVariant)",
                               "signal_NetStateChanged(int)", "signal_ReconnectTimer(int)", "signal_Reconnect()"}) {
        QVERIFY2(meta->indexOfSignal(signal) >= 0, signal);
    }
    QSignalSpy spy(root, SIGNAL(signal_NetStateChanged(int)));
    QVERIFY(spy.isValid());
    // Invoking a signal emits it, and within one thread the spy is called directly, so the count
    // is right without an event loop.
    QVERIFY(QMetaObject::invokeMethod(root, "signal_NetStateChanged", Q_ARG(int, 1)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);

    // An empty quote, a cancel without a link and an unknown command change
    // nothing.
    trade->sendCommand(CmdPriceData, QVariantList{});
    trade->sendCommand(CmdCancelLogin, QVariant());
    trade->sendCommand(7, QVariantList{});
    delete root;
}

void tst_TradePluginLoad::logsInThroughTheInterface()
{
    KelvoTest_HttpResponder web;
    KelvoTest_TradeServer server;
    KelvoTest_TradeConfig config(server.port(), web);
    server.setAnswer("login", KelvoTest_TradeServer::loginAccepted(77, "A,B,0,0"));

    QPluginLoader loader(kPluginPath);
    QVERIFY(QDir::isAbsolutePath(loader.fileName()));
    QObject* root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    ITradeInf* trade = qobject_cast<ITradeInf*>(root);
    QVERIFY(trade);
    QVERIFY(trade->widgetFor(nullptr, 0));
    QVERIFY(trade->widgetFor(nullptr, 1) != trade->widgetFor(nullptr, 0));

    // Listens before the command goes out, so an early answer is not lost.
    KelvoTest_SignalWaiter answers(trade, &ITradeInf::signal_LoginResponse);
    trade->sendCommand(CmdLogin, QVariantList{"user1", "p1"});
    QVERIFY(answers.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(answers.at(0), (QVariantList{0, QStringLiteral("登录成功")}));
    QVERIFY(server.waitForCommand(0, "load_userinfo"));
    // The first request carries the login name, so load_userinfo came after the login.
    QCOMPARE(server.requests(0).at(0).para.value("loginname").toString(), QStringLiteral("user1"));
    delete root;
}

QTEST_MAIN(tst_TradePluginLoad)
#include "tst_TradePluginLoad.moc"
