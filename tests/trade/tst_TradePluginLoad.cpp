#include "ITradeInf.h"

#include <QPluginLoader>
#include <QSignalSpy>
#include <QtTest>

class tst_TradePluginLoad : public QObject
{
    Q_OBJECT

private slots:
    void castsByInterfaceIdAndSignalsCross();
};

void tst_TradePluginLoad::castsByInterfaceIdAndSignalsCross()
{
    QPluginLoader loader(QStringLiteral(KELVO_PLUGIN_DIR "/KelvoTradeSystem0.so"));
    QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral("com.kelvo.KelvoPlugin.ITradeInf/1.0"));
    QObject* root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    QCOMPARE(root, loader.instance());

    ITradeInf* trade = qobject_cast<ITradeInf*>(root);
    QVERIFY(trade);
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
    QVERIFY(QMetaObject::invokeMethod(root, "signal_NetStateChanged", Q_ARG(int, 1)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);

    // Commands the plug-in does not handle yet are ignored without harm.
    trade->sendCommand(CmdPriceData, QVariantList{});
    trade->sendCommand(CmdCancelLogin, QVariant());
    trade->sendCommand(7, QVariantList{});
    delete root;
}

QTEST_MAIN(tst_TradePluginLoad)
#include "tst_TradePluginLoad.moc"
