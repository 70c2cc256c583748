/*
 * Builds a trade configuration on disk and loads it. The constructor fills an XML text from the
 * options, the responder's addresses and the column tables, writes it as GBK to a temporary folder
 * and only then creates the configuration object from that path. The server list follows as a
 * separate UTF-8 file in the data folder. Column tables the test does not replace are cut out of
 * the file KELVO_SHIPPED_CONFIGS names.
 */
#include "KelvoTest_TradeConfig.h"

#include "GbkCodec.h"
#include "KelvoTest_HttpResponder.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

namespace {

void writeGbk(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(GbkCodec::fromUnicode(text));
}

// The leading space lets results be joined with + and set right after a tag name: "QuickTrade" and
// "2" give ` QuickTrade="2"`. Escaping keeps a quote or & in the value from breaking the XML.
QString attribute(const char* name, const QString& value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
}

// A replacement of a column table, or the shipped one.
QString columnTable(const QString& tag, const QString& replacement)
{
    // Only an empty text selects the shipped table; a single space is not empty, so it goes in as
    // it is and no table is written.
    return replacement.isEmpty() ? KelvoTest_TradeConfig::shippedTable(tag) : replacement;
}

} // namespace

// Gives an empty text when the file cannot be opened or parsed, and also when trade0 or the tag is
// absent, since a null element saves nothing.
QString KelvoTest_TradeConfig::shippedTable(const QString& tag)
{
    QFile file(QStringLiteral(KELVO_SHIPPED_CONFIGS));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QDomDocument document;
    if (!document.setContent(GbkCodec::toUnicode(file.readAll())))
        return QString();
    QString text;
    QTextStream stream(&text);
    document.documentElement().firstChildElement(QStringLiteral("trade0")).firstChildElement(tag).save(stream, 0);
    return text;
}

const QString KelvoTest_TradeConfig::kVersionTarget = QStringLiteral("/trade/version.xml");
const QString KelvoTest_TradeConfig::kMerpPropertyTarget = QStringLiteral("/merp/property.ashx");
const QString KelvoTest_TradeConfig::kAccountPageTarget = QStringLiteral("/account/modpwd.aspx?");
const QString KelvoTest_TradeConfig::kUserNameTarget = QStringLiteral("/merp/cpname.ashx?");
const QString KelvoTest_TradeConfig::kOrderCountTarget = QStringLiteral("/merp/ordercount.ashx?");

// A separate overload, because the default member initialisers of Options cannot be used in a
// default argument inside the enclosing class.
KelvoTest_TradeConfig::KelvoTest_TradeConfig(quint16 tradePort, const KelvoTest_HttpResponder& web)
    : KelvoTest_TradeConfig(tradePort, web, Options())
{
}

KelvoTest_TradeConfig::KelvoTest_TradeConfig(quint16 tradePort, const KelvoTest_HttpResponder& web,
                                             const Options& options)
{
    // With webServices off the attributes are still written, but with empty values.
    const auto url = [&](const QString& target) { return options.webServices ? web.url(target) : QString(); };
    const QString name1 = attribute("modpwdUrl", url(kAccountPageTarget))
        + attribute("SimulateModpwdUrl", url("/simulate/handler.ashx?"))
        + attribute("registerUrl", url("/simulate/handler.ashx?"));
    const QString name2 = attribute("MerpPropertyUrl", url(kMerpPropertyTarget))
        + attribute("MerpPropertyMerpUrl", url("/merp/product.aspx?"))
        + attribute("MerpPropertyUserpUrl", url("/merp/lister.aspx?"));
    const QString name3 = attribute("AgreementUrl", url("/merp/agreement.aspx?"))
        + attribute("CPuserNameUrl", url(kUserNameTarget)) + attribute("DayTradeOrderTimeUrl", url(kOrderCountTarget))
        + attribute("CompanyName", options.companyName) + attribute("QuickTrade", options.quickTrade)
        + attribute("OtherFun", options.otherFun);
    // One arg() call fills all seven places in a single pass, so a "%2" inside a table or a
    // company name stays as text. The patterns fit the server list below: "请选择服务器" matches
    // NoUseSvrParttern, "A模拟服务器1" matches TestSvrParttern, and "A正式服务器1" matches neither.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs>"
                                       "<sysInfo><name>kelvotest</name><pinyin>kelvotest</pinyin></sysInfo>"
                                       "<trade0><ConfigUrl>%1</ConfigUrl>"
                                       "<TestSvrParttern>(.*模拟.*|.*测试.*)</TestSvrParttern>"
                                       "<TestUserParttern>(.*test.*|.*moni.*)</TestUserParttern>"
                                       "<NoUseSvrParttern>(.*请选择.*)</NoUseSvrParttern>"
                                       "<url><name1%2/><name2%3/><name3%4/></url>%5%6%7</trade0></allConfigs>")
                            .arg(web.url(kVersionTarget), name1, name2, name3,
                                 columnTable(QStringLiteral("holdtable"), options.holdTable),
                                 columnTable(QStringLiteral("ordertable"), options.orderTable),
                                 columnTable(QStringLiteral("valueInsuretable"), options.valueInsureTable));
    const QString configPath = m_dir.filePath(QStringLiteral("Configs.xml"));
    writeGbk(configPath, xml);
    m_config.reset(new KelvoAnalyst_ConfigHelper(configPath));

    if (!options.serverList)
        return;
    // One template serves all three entries, which differ only in name. The first goes in ahead of
    // ActualList, the other two inside it.
    const QString server = QStringLiteral("<Actual><Ip>127.0.0.1</Ip><Port>%1</Port><AcName>%2</AcName></Actual>");
    const QString port = QString::number(tradePort);
    const QString list
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>%1<ActualList>%2%3"
                         "</ActualList><version>1.0.0.1</version></Config>")
              .arg(server.arg(port, QStringLiteral("请选择服务器")), server.arg(port, QStringLiteral("A正式服务器1")),
                   server.arg(port, QStringLiteral("A模拟服务器1")));
    // QFile does not create folders, so the path has to exist before the open. dirBase() is joined
    // without a separator and must end with one.
    QDir().mkpath(m_home.dirBase() + QStringLiteral("trade"));
    QFile file(m_home.dirBase() + QStringLiteral("trade/SvrConfig.xml"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(list.toUtf8());
}

// Members go in reverse order of declaration: the configuration object first, then the temporary
// folder its file lies in, then the data home.
KelvoTest_TradeConfig::~KelvoTest_TradeConfig() = default;
