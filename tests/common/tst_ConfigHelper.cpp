/*
 * Checks how KelvoAnalyst_ConfigHelper turns a Configs.xml into fields and flag bits, when its
 * section nodes can be reached, and how it publishes itself for the rest of the program. Most
 * tests build a small document with configXml, store it through writeGbk and construct a helper on
 * the returned path; one uses the default constructor instead. The debug switch depends on a
 * process's argument list, so that test starts the configprobe program and reads the flags it
 * prints. Helpers are locals of their test, which leaves no published instance behind for the next
 * one.
 */
#include "GbkCodec.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes `xml` as GBK into `dir` and returns the path.
QString writeGbk(const QTemporaryDir& dir, const QString& xml)
{
    // The name is fixed, so each call replaces the file of the call before; a directory holds one
    // configuration at a time.
    const QString path = dir.filePath(QStringLiteral("Configs.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(GbkCodec::fromUnicode(xml));
    return path;
}

QString configXml(const QString& sysInfoBody, const QString& sections = QString())
{
    // Passing both texts to one arg() call fills the two places in a single pass, so a %2 inside
    // the sysInfo text would stay as it is. The sections become siblings of sysInfo, not children.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs><sysInfo>%1</sysInfo>%2</allConfigs>")
        .arg(sysInfoBody, sections);
}

// The literal holds Chinese text as UTF-8, so it has to go through QString::fromUtf8 before
// configXml gets it. Elements set to 0 and the empty innerWebUrl are there to show that presence
// alone sets no flag.
const char kShippedSysInfo[]
    = "<name>凯沃商品行情分析</name><pinyin>kelvo</pinyin><version>00.00.00.11</version>"
      "<loginIp>127.0.0.1</loginIp><loginPort>9401</loginPort><registerPort>9403</registerPort>"
      "<visitorUsername>guest</visitorUsername><visitorPassword>pw</visitorPassword>"
      "<advUrl></advUrl><advMd5Url></advMd5Url><updateUrl>http://127.0.0.1/u.ini</updateUrl><innerWebUrl></innerWebUrl>"
      "<F_NO_EXPIRE>0</F_NO_EXPIRE><F_USE_MEROC>1</F_USE_MEROC><F_USE_MD5_LOGIN>0</F_USE_MD5_LOGIN>"
      "<F_USE_REGISTER>1</F_USE_REGISTER><F_NO_GUEST>1</F_NO_GUEST><F_USE_INNER_WEBTOOLKIT>0</F_USE_INNER_WEBTOOLKIT>"
      "<F_USE_MERP_CLASS>1</F_USE_MERP_CLASS><F_REGISTER_SIMULATE>1</F_REGISTER_SIMULATE><F_USE_MOD_PWD>1</"
      "F_USE_MOD_PWD>";

} // namespace

class tst_ConfigHelper : public QObject
{
    Q_OBJECT

private slots:
    void readsFieldsAndFlags_data();
    void readsFieldsAndFlags();
    void shippedResourceIsGbkAndComplete();
    void sectionsOnlyInsideDocumentBracket();
    void setFlagTouchesOnlyItsBits();
    void publishesAndWithdrawsItself();
    void debugSwitchIsCaseSensitive_data();
    void debugSwitchIsCaseSensitive();

private:
    // Shared by all tests of the class and removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void tst_ConfigHelper::readsFieldsAndFlags_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("loginPort");
    QTest::addColumn<int>("registerPort");

    // Six bits come from sysInfo elements holding 1 and two from the sections present; titlebtns
    // is present too but adds no bit.
    const uint shippedFlags = F_USE_MEROC | F_USE_REGISTER | F_NO_GUEST | F_USE_MERP_CLASS | F_REGISTER_SIMULATE
        | F_USE_MOD_PWD | F_HAS_MESSAGESERVER | F_HAS_TRADE0;
    QTest::newRow("shipped-like") << configXml(QString::fromUtf8(kShippedSysInfo),
                                               "<messageserver/><titlebtns/><trade0/>")
                                  << shippedFlags << QStringLiteral("凯沃商品行情分析") << 9401 << 9403;
    QTest::newRow("no flags, no sections")
        << configXml("<name>A</name><loginPort>1</loginPort><registerPort>2</registerPort>") << 0u
        << QStringLiteral("A") << 1 << 2;
    QTest::newRow("trade1 alone") << configXml("<name>B</name>", "<trade1/>") << uint(F_HAS_TRADE1)
                                  << QStringLiteral("B") << 0 << 0;
    QTest::newRow("forum and inner web url") << configXml("<innerWebUrl>http://127.0.0.1/</innerWebUrl>", "<forum/>")
                                             << uint(F_HAS_FORUM | F_HAS_INNER_WEBURL) << QString() << 0 << 0;
    // The name element is complete, yet it is expected empty: a document that fails to parse
    // yields no fields at all, not those before the fault.
    QTest::newRow("not well-formed") << QStringLiteral("<allConfigs><sysInfo><name>X</name>") << 0u << QString() << 0
                                     << 0;
    // The port keeps its low 16 bits, 70000 - 65536 = 4464, and text that is no number gives 0.
    QTest::newRow("port above 16 bits, port not a number")
        << configXml("<loginPort>70000</loginPort><registerPort>abc</registerPort>") << 0u << QString()
        << (70000 & 0xffff) << 0;
    QTest::newRow("flag text padded with white space is on")
        << configXml("<F_USE_MEROC> 1\n</F_USE_MEROC>") << uint(F_USE_MEROC) << QString() << 0 << 0;
    // The value is matched as text after trimming, not read as a number or a boolean, so 01 does
    // not count as 1.
    QTest::newRow("flag texts 01, true and '1 x' are off")
        << configXml("<F_USE_MEROC>01</F_USE_MEROC><F_NO_GUEST>true</F_NO_GUEST><F_USE_REGISTER>1 x</F_USE_REGISTER>")
        << 0u << QString() << 0 << 0;
    // Takes in the flag elements that the shipped-like row leaves off or out.
    // F_USE_INNER_WEBTOOLKIT is set to 1 as well but is missing from the expected bits, so the row
    // fails if it starts to add one.
    QTest::newRow("every flag element") << configXml(
        "<F_NO_EXPIRE>1</F_NO_EXPIRE><F_CLEAR_YESTERTAY_HISTORY>1</F_CLEAR_YESTERTAY_HISTORY>"
        "<F_USE_MD5_LOGIN>1</F_USE_MD5_LOGIN><F_INNER_WEBTOOLKIT_ONLYONESTEP>1</F_INNER_WEBTOOLKIT_ONLYONESTEP>"
        "<F_USE_YITIAN_THRESHOLD>1</F_USE_YITIAN_THRESHOLD>"
        "<F_NOHISTRORY_OF_NOTRANSNUMCHANGE>1</F_NOHISTRORY_OF_NOTRANSNUMCHANGE>"
        "<F_SHOW_MERPCLASS_ATSTART>1</F_SHOW_MERPCLASS_ATSTART>"
        "<F_USE_HKSTOCK_INTERFACE>1</F_USE_HKSTOCK_INTERFACE><F_USE_UTF8_LOGIN>1</F_USE_UTF8_LOGIN>"
        "<F_POPUP_FIRSTMESSAGE>1</F_POPUP_FIRSTMESSAGE><F_USE_QUICKCHOOSE>1</F_USE_QUICKCHOOSE>"
        "<F_USE_INNER_WEBTOOLKIT>1</F_USE_INNER_WEBTOOLKIT>")
                                        << uint(F_NO_EXPIRE | F_CLEAR_YESTERTAY_HISTORY | F_USE_MD5_LOGIN
                                                | F_INNER_WEBTOOLKIT_ONLYONESTEP | F_USE_YITIAN_THRESHOLD
                                                | F_NOHISTRORY_OF_NOTRANSNUMCHANGE | F_SHOW_MERPCLASS_ATSTART
                                                | F_USE_HKSTOCK_INTERFACE | F_USE_UTF8_LOGIN | F_POPUP_FIRSTMESSAGE
                                                | F_USE_QUICKCHOOSE)
                                        << QString() << 0 << 0;
}

void tst_ConfigHelper::readsFieldsAndFlags()
{
    QFETCH(QString, xml);
    QFETCH(uint, flags);
    QFETCH(QString, name);
    QFETCH(int, loginPort);
    QFETCH(int, registerPort);

    KelvoAnalyst_ConfigHelper config(writeGbk(m_dir, xml));
    // Compared as hexadecimal text so that a failure shows the bits that differ.
    QCOMPARE(QString::number(config.flags, 16), QString::number(flags, 16));
    QCOMPARE(config.name, name);
    QCOMPARE(int(config.loginPort), loginPort);
    QCOMPARE(int(config.registerPort), registerPort);
    QCOMPARE(config.testFlag(F_TRADING_ENABLED), (flags & F_TRADING_ENABLED) != 0);
    // Construction reads the values but does not keep the parsed document; loadDocument has to be
    // called for that.
    QVERIFY(config.document.isNull());
}

void tst_ConfigHelper::shippedResourceIsGbkAndComplete()
{
    KelvoAnalyst_ConfigHelper config;
    QCOMPARE(config.version, QStringLiteral("00.00.00.11"));
    QCOMPARE(config.loginIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(int(config.loginPort), 9401);
    QCOMPARE(int(config.registerPort), 9403);
    QVERIFY(!config.pinyin.isEmpty());
    // This text comes out right only if the file's bytes were decoded as GBK.
    QVERIFY(config.name.contains(QStringLiteral("行情")));
    QVERIFY(config.testFlag(F_HAS_TRADE0));
    QVERIFY(!config.testFlag(F_HAS_TRADE1));
    QVERIFY(config.testFlag(F_HAS_MESSAGESERVER));
    QVERIFY(config.testFlag(F_HAS_FORUM));
    // F_DEBUG comes from the command line, not from the configuration, so it is masked out. The
    // rest must match exactly: a flag changed in the shipped configuration has to be changed here
    // too.
    QCOMPARE(config.flags & ~uint(F_DEBUG),
             uint(F_USE_MEROC | F_USE_REGISTER | F_NO_GUEST | F_USE_MERP_CLASS | F_REGISTER_SIMULATE | F_USE_MOD_PWD
                  | F_USE_QUICKCHOOSE | F_HAS_MESSAGESERVER | F_HAS_TRADE0 | F_HAS_FORUM));
}

void tst_ConfigHelper::sectionsOnlyInsideDocumentBracket()
{
    KelvoAnalyst_ConfigHelper config(writeGbk(
        m_dir, configXml("<name>n</name>", "<messageserver><x/></messageserver><titlebtns/><trade0/><forum/>")));
    // The sections are in the file, but their nodes stay null until loadDocument is called.
    QVERIFY(config.trade0Node().isNull());
    QVERIFY(config.messageServerNode().isNull());
    QVERIFY(config.forumNode().isNull());
    QVERIFY(config.titleBtnsNode().isNull());

    config.loadDocument();
    QVERIFY(!config.trade0Node().isNull());
    // Finding the child x shows that the node brings its content along, not just its own element.
    QVERIFY(!config.messageServerNode().firstChildElement("x").isNull());
    QVERIFY(!config.forumNode().isNull());
    QVERIFY(!config.titleBtnsNode().isNull());
    config.releaseDocument();

    QVERIFY(config.trade0Node().isNull());
    // A null node may still be asked: QDomNode answers false instead of failing.
    QVERIFY(!config.trade0Node().hasChildNodes());
}

void tst_ConfigHelper::setFlagTouchesOnlyItsBits()
{
    KelvoAnalyst_ConfigHelper config(writeGbk(m_dir, configXml(QString::fromUtf8(kShippedSysInfo), "<trade0/>")));
    const quint32 before = config.flags;
    config.setFlag(F_VISITOR, true);
    QCOMPARE(config.flags, before | F_VISITOR);
    // Only F_VISITOR of the two is on, so testFlag is true when any bit of the mask is set, not
    // only when all are.
    QVERIFY(config.testFlag(F_VISITOR | F_SERVER_OVERRIDE));
    config.setFlag(F_VISITOR, false);
    QCOMPARE(config.flags, before);
    // Both bits were on before, one from sysInfo and one from the trade0 section, so clearing them
    // in one call is visible.
    config.setFlag(F_USE_MEROC | F_HAS_TRADE0, false);
    QCOMPARE(config.flags, before & ~uint(F_USE_MEROC | F_HAS_TRADE0));
}

void tst_ConfigHelper::publishesAndWithdrawsItself()
{
    // Holds only while no other helper is alive in this process.
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
    QVERIFY(!qApp->property("confighelper").isValid());
    {
        KelvoAnalyst_ConfigHelper config(writeGbk(m_dir, configXml("<name>n</name>")));
        QCOMPARE(KelvoAnalyst_ConfigHelper::instance(), &config);
        QCOMPARE(qApp->property("confighelper").value<void*>(), static_cast<void*>(&config));
        // The expected pointer is cast to the base class first, because the base part may lie at
        // another address than the object itself; casting &config straight to void* would lose
        // that offset.
        QCOMPARE(config.qt_metacast("Singleton<KelvoAnalyst_ConfigHelper>"),
                 static_cast<void*>(static_cast<Singleton<KelvoAnalyst_ConfigHelper>*>(&config)));
    }
    // Leaving the block destroyed the helper, which must take back both the property and the
    // instance pointer, or later readers would follow a dangling pointer.
    QVERIFY(!qApp->property("confighelper").isValid());
    QVERIFY(!KelvoAnalyst_ConfigHelper::instance());
}

void tst_ConfigHelper::debugSwitchIsCaseSensitive_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("debug");
    QTest::newRow("-dbg") << "-dbg" << true;
    QTest::newRow("-DBG") << "-DBG" << false;
    QTest::newRow("--dbg") << "--dbg" << false;
}

void tst_ConfigHelper::debugSwitchIsCaseSensitive()
{
    QFETCH(QString, argument);
    QFETCH(bool, debug);

    // The switch comes from the program's own argument list, so it is read by
    // a separate process started with that argument.
    QProcess probe;
    // The probe takes the configuration path as its first argument; the switch under test follows
    // it. The probe must lie beside this test's program.
    probe.start(QCoreApplication::applicationDirPath() + "/configprobe",
                {writeGbk(m_dir, configXml("<F_USE_MEROC>1</F_USE_MEROC>")), argument});
    // Also false when the probe could not be started.
    QVERIFY(probe.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(probe.exitCode(), 0);
    // The probe prints the flags in hexadecimal without a prefix. Text that does not parse gives
    // 0, which fails the comparison because F_USE_MEROC is expected in every row.
    const uint flags = probe.readAllStandardOutput().trimmed().toUInt(nullptr, 16);
    QCOMPARE(flags, uint(F_USE_MEROC) | (debug ? uint(F_DEBUG) : 0u));
}

QTEST_MAIN(tst_ConfigHelper)
#include "tst_ConfigHelper.moc"
