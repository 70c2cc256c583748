#include "KelvoAnalyst_ConfigHelper.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Probe
{
    using Instance = void* (*)();
    using Create = void* (*)(const char*);
    using Destroy = void (*)(void*);

    explicit Probe(const QString& name)
        : library(QCoreApplication::applicationDirPath() + "/" + name)
    {
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library.load()) {
            instance = reinterpret_cast<Instance>(library.resolve("probeInstance"));
            create = reinterpret_cast<Create>(library.resolve("probeCreate"));
            destroy = reinterpret_cast<Destroy>(library.resolve("probeDestroy"));
        }
    }
    bool isValid() const { return instance && create && destroy; }

    QLibrary library;
    Instance instance = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
};

} // namespace

class tst_Singleton : public QObject
{
    Q_OBJECT

private slots:
    void eachSharedObjectHasItsOwnPointer();
    void secondObjectReplacesAndAnyDestructionClears();
};

void tst_Singleton::eachSharedObjectHasItsOwnPointer()
{
    Probe a(QStringLiteral("libsingletonprobe_a.so"));
    Probe b(QStringLiteral("libsingletonprobe_b.so"));
    QVERIFY2(a.isValid(), qPrintable(a.library.errorString()));
    QVERIFY2(b.isValid(), qPrintable(b.library.errorString()));

    QTemporaryDir dir;
    const QByteArray missing = dir.filePath("none.xml").toLocal8Bit();

    KelvoAnalyst_ConfigHelper own(QString::fromLocal8Bit(missing));
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &own);
    QVERIFY(!a.instance());
    QVERIFY(!b.instance());

    void* made = a.create(missing.constData());
    QCOMPARE(a.instance(), made);
    QVERIFY(!b.instance());
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &own);

    a.destroy(made);
    QVERIFY(!a.instance());
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &own);
}

void tst_Singleton::secondObjectReplacesAndAnyDestructionClears()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.xml");
    auto* first = new KelvoAnalyst_ConfigHelper(missing);
    auto* second = new KelvoAnalyst_ConfigHelper(missing);
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), second);
    delete first;
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
    delete second;
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
}

QTEST_MAIN(tst_Singleton)
#include "tst_Singleton.moc"
