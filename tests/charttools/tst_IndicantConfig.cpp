/*
 * Exercises the store that keeps indicator parameters as byte blobs under integer keys. Blobs are
 * changed in memory, by C++, by script streams or by a setting dialog, and reach idcconfig.data
 * through a save, a script commit or an accepted dialog. The store lives and dies with the script
 * host, so startHost() replaces the host to show what a fresh store loads from the file. TestAgent
 * and TestDialog stand in for real setting dialogs and note what they see in the global record,
 * which init() clears.
 */
#include "IndicantConfigFile.h"
#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_ScriptSandbox.h"

#include <QDataStream>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

// What the test dialogs saw and did.
struct DialogRecord
{
    // The numbers from the latest readParams() call, since each call clears the list first.
    QVector<double> read;
    bool fixedSize = false;
    Qt::WindowFlags flags;
    int deletedAgents = 0;
};

DialogRecord record;

// A setting dialog that reads every number of its stream and, instead of
// running, accepts by writing `written` or cancels.
class TestDialog : public KelvoAnalystLua_IndicantConfigDialog
{
public:
    // The type Qt::Tool differs from the Qt::Dialog expected once a setting has started, so the
    // change of flags can be seen. The size is set here without limits, so the equal minimum and
    // maximum sizes that are checked later must come from outside this class.
    TestDialog(bool accept, QVector<double> written)
        : KelvoAnalystLua_IndicantConfigDialog(nullptr, Qt::Tool)
        , m_accept(accept)
        , m_written(std::move(written))
    {
        resize(120, 80);
    }

    bool execAndWrite(QDataStream& out) override
    {
        record.fixedSize = minimumSize() == maximumSize() && minimumSize() == QSize(120, 80);
        record.flags = windowFlags();
        if (!m_accept)
            return false;
        writeParams(out);
        return true;
    }

    void writeParams(QDataStream& out) const override
    {
        for (double value : m_written)
            out << value;
    }

    // Takes eight bytes per number until the stream ends, so a blob of 16 bytes gives two.
    void readParams(QDataStream& in) override
    {
        record.read.clear();
        while (!in.atEnd()) {
            double value = 0;
            in >> value;
            record.read << value;
        }
    }

    void setDefault() { slot_SetDefault(); }

private:
    bool m_accept;
    QVector<double> m_written;
};

// The store owns an agent once it is registered and deletes it, which the destructor counts.
class TestAgent : public KelvoAnalystLua_IndicantConfigAgent
{
public:
    TestAgent(bool accept, QVector<double> written = {})
        : m_accept(accept)
        , m_written(std::move(written))
    {
    }
    ~TestAgent() override { ++record.deletedAgents; }

    KelvoAnalystLua_IndicantConfigDialog* create() override { return new TestDialog(m_accept, m_written); }

private:
    bool m_accept;
    QVector<double> m_written;
};

// Eight bytes, high byte first, as the store's streams write a double: 2.5 becomes 40 04 followed
// by six zero bytes.
QByteArray doubleBytes(double value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << value;
    return bytes;
}

// The bytes 1 to 16 all differ, so a shifted or overwritten part shows up in a comparison.
QByteArray sixteenBytes()
{
    QByteArray bytes;
    for (char i = 1; i <= 16; ++i)
        bytes.append(i);
    return bytes;
}

// The keys of a store file in the order they were written.
QVector<qint32> keysInFile(const QByteArray& file)
{
    // The file starts with version and count, four bytes each, followed by a key and a
    // length-prefixed blob per entry. The blob has to be read, though it is not used, to reach the
    // next key.
    QDataStream in(file);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 version = 0, count = 0;
    in >> version >> count;
    QVector<qint32> keys;
    for (qint32 i = 0; i < count; ++i) {
        qint32 key = 0;
        QByteArray blob;
        in >> key >> blob;
        keys << key;
    }
    return keys;
}

} // namespace

// The indicator parameter store: blobs under keys, the streams scripts use
// on them, the file and the setting dialogs.
class tst_IndicantConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writingKeepsTheBytesBeyond();
    void loadNumberPastTheEnd();
    void colourRoundTrip();
    void negativeKeyUsesTheScratchBlob();
    void savedLargestKeyFirstAndLoadedBack();
    void unusableFileLoadsEmpty_data();
    void unusableFileLoadsEmpty();
    void existAndCommitFromScripts();
    void unknownStreamsGiveNothing();
    void unknownKindStartsNothing();
    void acceptedDialogRewritesAndSaves();
    void cancelledDialogChangesNothing();
    void settingFromTheControlTable();
    void defaultButtonReadsTheScratchBlob();
    void agentReplacedAndDeleted();

private:
    QByteArray text(const QString& expression) { return KelvoTest_Lua::valueText(L(), expression); }
    // The cases take an empty result as success.
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }
    lua_State* L() const { return m_host->interpreter(); }
    KelvoAnalystLua_IndicantConfigHelper* store() const { return KelvoAnalystLua_IndicantConfigHelper::instance(); }
    QString filePath() const { return m_sandbox->dirBase() + QStringLiteral("idcconfig.data"); }
    QByteArray fileBytes() const;
    void startHost();

    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};

void tst_IndicantConfig::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

void tst_IndicantConfig::init()
{
    record = DialogRecord();
    m_sandbox.reset(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)));
    QVERIFY(m_sandbox->isValid());
    startHost();
}

void tst_IndicantConfig::startHost()
{
    // The old host has to go first. reset(new ...) alone would build the new host while the old
    // one still lived, and there is one store instance for both to share.
    m_host.reset();
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    QVERIFY(store());
    // A new host has a new interpreter, so the shorthands are set again on each start. results()
    // counts returned values, which tells a function that returns nothing (0) from one that
    // returns nil (1).
    QCOMPARE(run("ICS = _G['ics.meta'] LuaControl = _G['ctrl.meta']\n"
                 "function results(...) return select('#', ...) end"),
             QByteArray());
}

void tst_IndicantConfig::cleanup()
{
    m_host.reset();
    QVERIFY(!store());
    m_sandbox.reset();
}

// A missing file and an empty one both give an empty array, so cases that care about the
// difference ask QFile::exists().
QByteArray tst_IndicantConfig::fileBytes() const
{
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writing goes over the blob from its start without cutting it: 2.5 replaces bytes 1 to 8, while 9
// to 16 stay. Releasing the stream does not save to disk.
void tst_IndicantConfig::writingKeepsTheBytesBeyond()
{
    store()->blob(3) = sixteenBytes();
    QCOMPARE(run("local s = ICS.new(3, false) s:__savenumber(2.5) s:__release()"), QByteArray());
    QCOMPARE(store()->blob(3), doubleBytes(2.5) + sixteenBytes().mid(8));
    QVERIFY(!QFile::exists(filePath()));
}

void tst_IndicantConfig::loadNumberPastTheEnd()
{
    store()->blob(3) = doubleBytes(4.25);
    QCOMPARE(run("s = ICS.new(3, true)"), QByteArray());
    QCOMPARE(text("s:__atend()"), QByteArray("false"));
    QCOMPARE(text("s:__loadnumber()"), QByteArray("4.25"));
    QCOMPARE(text("s:__atend()"), QByteArray("true"));
    // Reading past the end gives the number 0, not a Lua error.
    QCOMPARE(text("s:__loadnumber()"), QByteArray("0"));
    QCOMPARE(text("s:__atend()"), QByteArray("true"));
    QCOMPARE(text("tostring(s)"), QByteArray("ZozivUrar userdata"));
}

void tst_IndicantConfig::colourRoundTrip()
{
    // 7 comes back as 255,0,0, which is Qt::red read as a Qt::GlobalColor value. The string names
    // no colour, so it is stored as an invalid one and loads as 0,0,0.
    QCOMPARE(run("local w = ICS.new(4, false)\n"
                 "w:__savecolor(Color.new({10, 20, 30}))\n"
                 "w:__savecolor(7)\n"
                 "w:__savecolor('no colour')\n"
                 "w:__release()"),
             QByteArray());
    // Three QColors of eleven bytes; the last is an invalid colour.
    QCOMPARE(store()->blob(4).size(), 33);
    // The third colour starts at byte 22, after two of eleven bytes, and its first byte is the
    // colour spec, 0 for invalid.
    QCOMPARE(store()->blob(4).at(22), char(0));

    QCOMPARE(run("r = ICS.new(4, true) a = r:__loadcolor() b = r:__loadcolor() c = r:__loadcolor()"), QByteArray());
    QCOMPARE(text("getmetatable(a) == getmetatable(Color.new())"), QByteArray("true"));
    QCOMPARE(text("a.r .. ',' .. a.g .. ',' .. a.b .. ',' .. a.a"), QByteArray("10,20,30,255"));
    QCOMPARE(text("b.r .. ',' .. b.g .. ',' .. b.b"), QByteArray("255,0,0"));
    QCOMPARE(text("c.r .. ',' .. c.g .. ',' .. c.b"), QByteArray("0,0,0"));
    QCOMPARE(text("r:__atend()"), QByteArray("true"));
    // Without the constructor there is no colour.
    QCOMPARE(run("Color = nil"), QByteArray());
    QCOMPARE(text("results(r:__loadcolor())"), QByteArray("0"));
}

// Negative keys share one blob outside the map: what is written under -1 is read back under -7. It
// does not count as existing and is left out of the file.
void tst_IndicantConfig::negativeKeyUsesTheScratchBlob()
{
    KelvoAnalystLua_IndicantConfigHelper::scratchBlob() = QByteArray(16, 'x');
    QCOMPARE(run("local s = ICS.new(-1, false) s:__savenumber(6) s:__release()"), QByteArray());
    QCOMPARE(KelvoAnalystLua_IndicantConfigHelper::scratchBlob(), doubleBytes(6) + QByteArray(8, 'x'));
    QVERIFY(!store()->contains(-1));
    QCOMPARE(text("(function() local s = ICS.new(-7, true) local v = s:__loadnumber() s:__release() return v end)()"),
             QByteArray("6"));
    QCOMPARE(text("ICS.__exist(-1)"), QByteArray("false"));

    store()->blob(2) = doubleBytes(1);
    store()->save();
    QCOMPARE(keysInFile(fileBytes()), QVector<qint32>{2});
}

void tst_IndicantConfig::savedLargestKeyFirstAndLoadedBack()
{
    store()->blob(7) = "seven";
    store()->blob(2) = QByteArray();
    store()->blob(5) = sixteenBytes();
    store()->save();
    const QByteArray file = fileBytes();
    QCOMPARE(keysInFile(file), QVector<qint32>({7, 5, 2}));
    // The null blob is written with the length 0xFFFFFFFF.
    QVERIFY(file.endsWith(QByteArray::fromHex("00000002ffffffff")));

    startHost();
    // Presence is checked before blob() is called, since blob() hands out a reference that can
    // also make a new entry.
    QVERIFY(store()->contains(7) && store()->contains(5) && store()->contains(2));
    QVERIFY(!store()->contains(3));
    QCOMPARE(store()->blob(7), QByteArray("seven"));
    QCOMPARE(store()->blob(5), sixteenBytes());
    QVERIFY(store()->blob(2).isNull());
}

void tst_IndicantConfig::unusableFileLoadsEmpty_data()
{
    QTest::addColumn<QByteArray>("file");

    QMap<int, QByteArray> blobs;
    blobs.insert(1, "one");
    blobs.insert(4, "four");
    // The header is big-endian, so byte 3 is the low byte of the version and byte 7 that of the
    // count. The first key fills bytes 8 to 11 and its blob's length bytes 12 to 15, which is the
    // part replaced with 0x7ffffff0, almost 2 GiB.
    const QByteArray good = IndicantConfigFile::encode(blobs);
    QByteArray version1 = good;
    version1[3] = 1;
    QByteArray version3 = good;
    version3[3] = 3;
    QByteArray countTooLarge = good;
    countTooLarge[7] = 3;
    QByteArray hugeBlob = good;
    hugeBlob.replace(12, 4, QByteArray::fromHex("7ffffff0"));

    QTest::newRow("version 1") << version1;
    QTest::newRow("version 3") << version3;
    QTest::newRow("cut in the last blob") << good.left(good.size() - 1);
    QTest::newRow("cut after the count") << good.left(8);
    QTest::newRow("count beyond the entries") << countTooLarge;
    QTest::newRow("blob length beyond the file") << hugeBlob;
    QTest::newRow("empty file") << QByteArray();
}

void tst_IndicantConfig::unusableFileLoadsEmpty()
{
    QFETCH(QByteArray, file);

    QFile out(filePath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    startHost();
    // Entries read before the damage must be dropped too, so both keys are checked. Key 0 would
    // show up if a failed read were stored with its default key.
    for (int key : {0, 1, 4})
        QVERIFY(!store()->contains(key));

    store()->blob(9) = "nine";
    store()->save();
    const QByteArray saved = fileBytes();
    // Version 2 and a count of 1: an unusable file does not keep the store from saving a good one
    // in its place.
    QVERIFY(saved.startsWith(QByteArray::fromHex("0000000200000001")));
    QCOMPARE(keysInFile(saved), QVector<qint32>{9});
}

void tst_IndicantConfig::existAndCommitFromScripts()
{
    QCOMPARE(text("ICS.__exist(9)"), QByteArray("false"));
    // Opening a stream makes the entry even when it is for reading, but with a null blob and in
    // memory only, until the commit.
    QCOMPARE(run("s = ICS.new(9, true)"), QByteArray());
    QCOMPARE(text("ICS.__exist(9)"), QByteArray("true"));
    QCOMPARE(text("s:__atend()"), QByteArray("true"));
    QVERIFY(!QFile::exists(filePath()));
    QCOMPARE(run("ICS.__commit()"), QByteArray());
    QCOMPARE(keysInFile(fileBytes()), QVector<qint32>{9});
    QVERIFY(fileBytes().endsWith(QByteArray::fromHex("00000009ffffffff")));
    QCOMPARE(text("ICS.__exist()"),
             QByteArray("error: test:1: bad argument #1 to '__exist' (number expected, got no value)"));
    QCOMPARE(text("ICS.new()"), QByteArray("error: test:1: bad argument #1 to 'new' (number expected, got no value)"));
}

// A released stream, another kind of userdata and a plain table all end the same way: one debug
// line and a harmless result, which is false for __atend and no value for the loads.
// ignoreMessage() covers a single message and fails the case if it does not come, so it is
// repeated before each call.
void tst_IndicantConfig::unknownStreamsGiveNothing()
{
    QCOMPARE(run("s = ICS.new(1, false) s:__release() v = _G['vector.meta'].new(1)"), QByteArray());
    const QRegularExpression notFound("^can not find KelvoAnalystLua_IndicantConfigStream \\d+$");
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(text("results(s:__loadnumber())"), QByteArray("0"));
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(text("ICS.__atend(s)"), QByteArray("false"));
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(text("ICS.__atend(v)"), QByteArray("false"));
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(text("results(ICS.__loadcolor({}))"), QByteArray("0"));
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(run("ICS.__savenumber(s, 1) "), QByteArray());
    QTest::ignoreMessage(QtDebugMsg, notFound);
    QCOMPARE(run("ICS.__release(s)"), QByteArray());
    QCOMPARE(store()->blob(1), QByteArray());
    // A missing argument is still a Lua error, even on a released stream.
    QCOMPARE(text("ICS.__savenumber(s)"),
             QByteArray("error: test:1: bad argument #2 to '__savenumber' (number expected, got no value)"));
}

// Kinds are matched by case, so idcma does not find idcMa. With no agent found, the key does not
// even get an empty entry, unlike a dialog that opens and is cancelled.
void tst_IndicantConfig::unknownKindStartsNothing()
{
    store()->registerAgent(QStringLiteral("kelvo.idcMa"), new TestAgent(true, {1}));
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 5 \"kelvo.idcma\"");
    QVERIFY(!store()->startSetting(5, QStringLiteral("kelvo.idcma")));
    QVERIFY(!store()->contains(5));
    QVERIFY(!QFile::exists(filePath()));
}

void tst_IndicantConfig::acceptedDialogRewritesAndSaves()
{
    store()->registerAgent(QStringLiteral("kelvo.idcMa"), new TestAgent(true, {9}));
    store()->blob(5) = doubleBytes(3) + doubleBytes(4);
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 5 \"kelvo.idcMa\"");
    QVERIFY(store()->startSetting(5, QStringLiteral("kelvo.idcMa")));
    QCOMPARE(record.read, QVector<double>({3, 4}));
    QVERIFY(record.fixedSize);
    // Qt adds the title and menu hints that a close button needs.
    QCOMPARE(record.flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(record.flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!(record.flags & (Qt::WindowMinMaxButtonsHint | Qt::FramelessWindowHint)));
    // The dialog wrote one number over a blob of two, so 9 replaces 3 and the 4 behind it stays.
    QCOMPARE(store()->blob(5), doubleBytes(9) + doubleBytes(4));

    startHost();
    QCOMPARE(store()->blob(5), doubleBytes(9) + doubleBytes(4));
}

void tst_IndicantConfig::cancelledDialogChangesNothing()
{
    store()->registerAgent(QStringLiteral("kelvo.idcBoll"), new TestAgent(false, {9}));
    store()->blob(5) = sixteenBytes();
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 5 \"kelvo.idcBoll\"");
    QVERIFY(!store()->startSetting(5, QStringLiteral("kelvo.idcBoll")));
    QCOMPARE(store()->blob(5), sixteenBytes());
    QVERIFY(!QFile::exists(filePath()));

    // A new key gets its null entry in memory only.
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 6 \"kelvo.idcBoll\"");
    QVERIFY(!store()->startSetting(6, QStringLiteral("kelvo.idcBoll")));
    QVERIFY(store()->contains(6));
    QVERIFY(store()->blob(6).isNull());
    QVERIFY(!QFile::exists(filePath()));
}

// The script call returns what startSetting() does. An accepted dialog saves by itself, so key 8
// is in the file without a commit.
void tst_IndicantConfig::settingFromTheControlTable()
{
    store()->registerAgent(QStringLiteral("kelvo.idcMa"), new TestAgent(true, {2}));
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 8 \"kelvo.idcMa\"");
    QCOMPARE(text("LuaControl.__indicantsetting(8, 'kelvo.idcMa')"), QByteArray("true"));
    QCOMPARE(store()->blob(8), doubleBytes(2));
    QCOMPARE(keysInFile(fileBytes()), QVector<qint32>{8});
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalystLua_IndicantConfigHelper::startSetting 8 \"kelvo.idcKDJ\"");
    QCOMPARE(text("LuaControl.__indicantsetting(8, 'kelvo.idcKDJ')"), QByteArray("false"));
    QCOMPARE(text("LuaControl.__indicantsetting(8)"),
             QByteArray("error: test:1: bad argument #2 to '__indicantsetting' (string expected, got no value)"));
    QCOMPARE(text("LuaControl.__indicantsetting()"),
             QByteArray("error: test:1: bad argument #1 to '__indicantsetting' (number expected, got no value)"));
}

void tst_IndicantConfig::defaultButtonReadsTheScratchBlob()
{
    QCOMPARE(run("local s = ICS.new(-1, false) s:__savenumber(5) s:__savenumber(10) s:__release()"), QByteArray());
    // The scratch blob is not tied to a store instance and can still hold a longer value from an
    // earlier case. Cutting it to 16 bytes leaves just the 5 and 10 written above.
    KelvoAnalystLua_IndicantConfigHelper::scratchBlob().truncate(16);
    TestDialog dialog(false, {});
    dialog.setDefault();
    QCOMPARE(record.read, QVector<double>({5, 10}));
}

// Registering a second agent under the same name deletes the first at once, making the count 1.
// The two that remain go with the host, which brings it to 3.
void tst_IndicantConfig::agentReplacedAndDeleted()
{
    store()->registerAgent(QStringLiteral("kelvo.idcMa"), new TestAgent(true));
    store()->registerAgent(QStringLiteral("kelvo.idcMa"), new TestAgent(false));
    QCOMPARE(record.deletedAgents, 1);
    store()->registerAgent(QStringLiteral("kelvo.idcDMA"), new TestAgent(false));
    m_host.reset();
    QCOMPARE(record.deletedAgents, 3);
}

QTEST_MAIN(tst_IndicantConfig)

#include "tst_IndicantConfig.moc"
