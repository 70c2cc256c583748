/*
 * Checks how readTradeSettings turns the url element under trade0 into the program's global
 * setting strings. Each data row pairs an XML text with the values it should leave, and the test
 * runs a reading that fills every string before the row's own. Comparing a snapshot of all the
 * strings then shows both what was read and what was cleared.
 */
#include "TradeData.h"
#include "TradeSettings.h"

#include <QDomDocument>
#include <QtTest>

class tst_TradeSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsTheUrlElement_data();
    void readsTheUrlElement();
};

namespace {

// Keyed by name, so one QCOMPARE covers all the strings; one left out here would go unchecked in
// every row.
QMap<QString, QString> settings()
{
    return {{"modpwdUrl", modpwdUrl},
            {"SimulateModpwdUrl", SimulateModpwdUrl},
            {"registerUrl", registerUrl},
            {"MerpPropertyUrl", MerpPropertyUrl},
            {"MerpPropertyMerpUrl", MerpPropertyMerpUrl},
            {"MerpPropertyUserpUrl", MerpPropertyUserpUrl},
            {"AgreementUrl", AgreementUrl},
            {"CompanyName", CompanyName},
            {"QuickTrade", QuickTrade},
            {"OtherFun", OtherFun},
            {"CPuserNameUrl", CPuserNameUrl},
            {"DayTradeOrderTimeUrl", DayTradeOrderTimeUrl},
            {"unitText", unitText}};
}

} // namespace

using Settings = QMap<QString, QString>;

void tst_TradeSettings::readsTheUrlElement_data()
{
    QTest::addColumn<QString>("trade0");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("the three elements")
        << R"(<trade0><url><name1 modpwdUrl="m" SimulateModpwdUrl="s" registerUrl="r"/>
              <name2 MerpPropertyUrl="p" MerpPropertyMerpUrl="pm" MerpPropertyUserpUrl="pu"/>
              <name3 AgreementUrl="a" CompanyName="wd" QuickTrade="2" OtherFun="0" CPuserNameUrl="c"
                     DayTradeOrderTimeUrl="d"/></url></trade0>)"
        << Settings{{"modpwdUrl", "m"},       {"SimulateModpwdUrl", "s"},    {"registerUrl", "r"},
                    {"MerpPropertyUrl", "p"}, {"MerpPropertyMerpUrl", "pm"}, {"MerpPropertyUserpUrl", "pu"},
                    {"AgreementUrl", "a"},    {"CompanyName", "wd"},         {"QuickTrade", "2"},
                    {"OtherFun", "0"},        {"CPuserNameUrl", "c"},        {"DayTradeOrderTimeUrl", "d"}};
    // unitText is no attribute in these rows: it follows from CompanyName, and rows with another
    // company, such as wd or vq, expect it empty.
    QTest::newRow("qz counts in 手") << R"(<trade0><url><name3 CompanyName="qz"/></url></trade0>)"
                                     << Settings{{"CompanyName", "qz"}, {"unitText", "手"}};
    // The second name3 has no OtherFun, so the 1 from the first must not survive: an element
    // replaces all its values, not just those it names.
    QTest::newRow("an element met twice overwrites")
        << R"(<trade0><url><name3 CompanyName="jx" OtherFun="1"/><name3 CompanyName="vq"/></url></trade0>)"
        << Settings{{"CompanyName", "vq"}};
    QTest::newRow("attributes of other elements are not read")
        << R"(<trade0><url><name1 CompanyName="jx"/><name9 modpwdUrl="x"/></url></trade0>)" << Settings{};
    QTest::newRow("only the first url element")
        << R"(<trade0><url><name1 registerUrl="r1"/></url><url><name1 registerUrl="r2"/></url></trade0>)"
        << Settings{{"registerUrl", "r1"}};
    QTest::newRow("no url element") << "<trade0/>" << Settings{};
    // An empty text is not parsed; the reading gets the null element of an empty document and must
    // still clear everything.
    QTest::newRow("no trade0 section") << "" << Settings{};
}

void tst_TradeSettings::readsTheUrlElement()
{
    QFETCH(QString, trade0);
    QFETCH(Settings, expected);

    // What an earlier reading left is cleared.
    QDomDocument earlier;
    QVERIFY(earlier.setContent(QStringLiteral(
        R"(<trade0><url><name1 modpwdUrl="old" SimulateModpwdUrl="old" registerUrl="old"/>
           <name2 MerpPropertyUrl="old" MerpPropertyMerpUrl="old" MerpPropertyUserpUrl="old"/>
           <name3 AgreementUrl="old" CompanyName="qz" QuickTrade="old" OtherFun="old" CPuserNameUrl="old"
                  DayTradeOrderTimeUrl="old"/></url></trade0>)")));
    readTradeSettings(earlier.documentElement());
    // Shows that the earlier reading took hold; otherwise empty strings afterwards would prove no
    // clearing.
    QCOMPARE(unitText, QStringLiteral("手"));

    QDomDocument document;
    if (!trade0.isEmpty())
        QVERIFY(document.setContent(trade0));
    readTradeSettings(document.documentElement());
    Settings all;
    // value() gives an empty string for a key the row does not list. In the qz row CompanyName and
    // unitText are set and the other eleven keys are expected empty.
    for (const QString& key : settings().keys())
        all.insert(key, expected.value(key));
    QCOMPARE(settings(), all);
}

QTEST_MAIN(tst_TradeSettings)
#include "tst_TradeSettings.moc"
