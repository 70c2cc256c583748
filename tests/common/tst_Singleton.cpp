/*
 * Loads probe libraries at run time and compares their view of the configuration object with the
 * program's. The instance pointer is separate in each shared object, while the configuration and
 * its flags are reached across that border. Loaded libraries keep their state from one test to the
 * next, so each test must leave no configuration object behind.
 */
#include "KelvoAnalyst_ConfigHelper.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Loads a library from the test program's own directory and looks up its functions by name. If
// loading or a lookup fails the pointers stay null, so isValid() must hold before any of them is
// called.
struct Probe
{
    using Instance = void* (*)();
    using Create = void* (*)(const char*);
    using Destroy = void (*)(void*);
    using FlagSet = bool (*)(unsigned int);

    explicit Probe(const QString& name)
        : library(QCoreApplication::applicationDirPath() + "/" + name)
    {
        // Symbols are resolved at load, so a missing one fails load() with an error string instead
        // of stopping the first call that needs it.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library.load()) {
            // The casts are unchecked: each type above must match the function the library
            // exports.
            instance = reinterpret_cast<Instance>(library.resolve("probeInstance"));
            create = reinterpret_cast<Create>(library.resolve("probeCreate"));
            destroy = reinterpret_cast<Destroy>(library.resolve("probeDestroy"));
            config = reinterpret_cast<Instance>(library.resolve("probeConfig"));
            flagSet = reinterpret_cast<FlagSet>(library.resolve("probeFlagSet"));
        }
    }
    bool isValid() const { return instance && create && destroy && config && flagSet; }

    // Destroying a QLibrary does not unload the file, so a later Probe of the same name meets the
    // same static data.
    QLibrary library;
    Instance instance = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
    Instance config = nullptr;
    FlagSet flagSet = nullptr;
};

} // namespace

class tst_Singleton : public QObject
{
    Q_OBJECT

private slots:
    void eachSharedObjectHasItsOwnPointer();
    void secondObjectReplacesAndAnyDestructionClears();
    void aLibraryReadsTheProgramsFlags_data();
    void aLibraryReadsTheProgramsFlags();
};

void tst_Singleton::eachSharedObjectHasItsOwnPointer()
{
    Probe a(QStringLiteral("libsingletonprobe_a.so"));
    Probe b(QStringLiteral("libsingletonprobe_b.so"));
    QVERIFY2(a.isValid(), qPrintable(a.library.errorString()));
    QVERIFY2(b.isValid(), qPrintable(b.library.errorString()));

    QTemporaryDir dir;
    // Names a file that does not exist in a fresh directory, so no settings from the machine enter
    // the test.
    const QByteArray missing = dir.filePath("none.xml").toLocal8Bit();

    KelvoAnalyst_ConfigHelper own(QString::fromLocal8Bit(missing));
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &own);
    QVERIFY(!a.instance());
    QVERIFY(!b.instance());

    void* made = a.create(missing.constData());
    QCOMPARE(a.instance(), made);
    QVERIFY(!b.instance());
    QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &own);

    // Destroyed by the library that made it, whose pointer it clears. The last test relies on that
    // pointer being null.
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
    // Destroying the first object clears the pointer although it held the second, which is still
    // alive. instance() can therefore be null while an object exists.
    delete first;
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
    delete second;
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
}

void tst_Singleton::aLibraryReadsTheProgramsFlags_data()
{
    QTest::addColumn<unsigned int>("set");
    QTest::addColumn<unsigned int>("asked");
    QTest::addColumn<bool>("expected");
    QTest::newRow("a set flag") << uint(F_USE_MEROC) << uint(F_USE_MEROC) << true;
    QTest::newRow("another flag") << uint(F_USE_MEROC) << uint(F_DEBUG) << false;
    // One asked bit that is set is enough; the whole mask need not be.
    QTest::newRow("either of a mask") << uint(F_HAS_TRADE1) << uint(F_TRADING_ENABLED) << true;
    QTest::newRow("nothing set") << 0u << uint(F_DEBUG) << false;
}

void tst_Singleton::aLibraryReadsTheProgramsFlags()
{
    QFETCH(unsigned int, set);
    QFETCH(unsigned int, asked);
    QFETCH(bool, expected);
    // The probe stands for the plug-in and the libraries: it makes no
    // configuration of its own, so its Singleton pointer stays null.
    Probe library(QStringLiteral("libsingletonprobe_a.so"));
    QVERIFY2(library.isValid(), qPrintable(library.library.errorString()));
    QTemporaryDir dir;
    // With no configuration object alive, a flag reads as unset.
    QVERIFY(!library.flagSet(asked));
    {
        // The inner scope ends the object's life before the last two checks, which expect the
        // library to see neither it nor its flags.
        KelvoAnalyst_ConfigHelper program(dir.filePath("none.xml"));
        program.flags = set;
        QVERIFY(!library.instance());
        // The library finds the program's object although its own instance pointer is null.
        QCOMPARE(library.config(), static_cast<void*>(&program));
        QCOMPARE(library.flagSet(asked), expected);
        QCOMPARE(KelvoAnalyst_ConfigHelper::flagSet(asked), expected);
    }
    QVERIFY(!library.config());
    QVERIFY(!library.flagSet(asked));
}

QTEST_MAIN(tst_Singleton)
#include "tst_Singleton.moc"
