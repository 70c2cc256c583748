/*
 * Loads the configuration into public fields and a word of flag bits, and makes the object
 * reachable across libraries. The constructor publishes the object as an application property,
 * then readConfig() parses the document, copies the values out and releases the tree. Later
 * readers of a section must call loadDocument() again, fetch the section's node and call
 * releaseDocument(). An unreadable or malformed file leaves an empty document, which gives empty
 * strings, zero ports and no flags from the file.
 */
#include "KelvoAnalyst_ConfigHelper.h"

#include "GbkCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QVariant>

namespace {

const char kPublishedProperty[] = "confighelper";

// Pairs a child element of sysInfo with the flag bit it switches on.
struct FlagElement
{
    const char* tag;
    unsigned int bit;
};

// Read in this order; each switches its bit on when its trimmed text is "1".
const FlagElement kFlagElements[] = {
    {"F_NO_EXPIRE", F_NO_EXPIRE},
    {"F_USE_MEROC", F_USE_MEROC},
    {"F_CLEAR_YESTERTAY_HISTORY", F_CLEAR_YESTERTAY_HISTORY},
    {"F_USE_MD5_LOGIN", F_USE_MD5_LOGIN},
    {"F_USE_REGISTER", F_USE_REGISTER},
    {"F_NO_GUEST", F_NO_GUEST},
    {"F_INNER_WEBTOOLKIT_ONLYONESTEP", F_INNER_WEBTOOLKIT_ONLYONESTEP},
    {"F_USE_YITIAN_THRESHOLD", F_USE_YITIAN_THRESHOLD},
    {"F_NOHISTRORY_OF_NOTRANSNUMCHANGE", F_NOHISTRORY_OF_NOTRANSNUMCHANGE},
    {"F_USE_MERP_CLASS", F_USE_MERP_CLASS},
    {"F_SHOW_MERPCLASS_ATSTART", F_SHOW_MERPCLASS_ATSTART},
    {"F_REGISTER_SIMULATE", F_REGISTER_SIMULATE},
    {"F_USE_MOD_PWD", F_USE_MOD_PWD},
    {"F_USE_HKSTOCK_INTERFACE", F_USE_HKSTOCK_INTERFACE},
    {"F_USE_UTF8_LOGIN", F_USE_UTF8_LOGIN},
    {"F_ENABLE_TCPSPEED_CALCULATER", F_ENABLE_TCPSPEED_CALCULATER},
    {"F_POPUP_FIRSTMESSAGE", F_POPUP_FIRSTMESSAGE},
    {"F_USE_QUICKCHOOSE", F_USE_QUICKCHOOSE},
};

// Base-10 text to a port: 0 when it is not a number, else its low 16 bits.
quint16 portFromText(const QString& text)
{
    // "8080" gives 8080, "65537" wraps to 1 and "-1" to 65535. Empty text and numbers too large
    // for 64 bits fail the conversion and give 0.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? quint16(value & 0xffff) : 0;
}

} // namespace

const char* const KelvoAnalyst_ConfigHelper::kResourcePath = ":/selfconf/Configs.xml";

KelvoAnalyst_ConfigHelper::KelvoAnalyst_ConfigHelper(QObject* parent)
    : KelvoAnalyst_ConfigHelper(QString::fromLatin1(kResourcePath), parent)
{
}

KelvoAnalyst_ConfigHelper::KelvoAnalyst_ConfigHelper(const QString& documentPath, QObject* parent)
    : QObject(parent)
    , m_documentPath(documentPath)
{
    // Needs an existing application object. The pointer is stored as void* of exactly this class,
    // because instance() casts it straight back to this class.
    qApp->setProperty(kPublishedProperty, QVariant::fromValue(static_cast<void*>(this)));
    readConfig();
}

KelvoAnalyst_ConfigHelper::~KelvoAnalyst_ConfigHelper()
{
    // Clears the entry so that instance() in another library does not return a destroyed object.
    qApp->setProperty(kPublishedProperty, QVariant());
}

KelvoAnalyst_ConfigHelper* KelvoAnalyst_ConfigHelper::instance()
{
    if (KelvoAnalyst_ConfigHelper* own = Singleton<KelvoAnalyst_ConfigHelper>::instance())
        return own;
    // Without an application object there is no property to read. With one but nothing published,
    // value<void*>() gives null.
    if (!qApp)
        return nullptr;
    return static_cast<KelvoAnalyst_ConfigHelper*>(qApp->property(kPublishedProperty).value<void*>());
}

void KelvoAnalyst_ConfigHelper::setFlag(unsigned int mask, bool on)
{
    // The mask may hold several bits: setFlag(F_TRADING_ENABLED, false) clears 0x6000, turning
    // 0x2001 into 0x1. testFlag() in turn is true when at least one bit of its mask is set.
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
}

void KelvoAnalyst_ConfigHelper::loadDocument()
{
    // Emptied first, so a file that cannot be opened does not leave the previous tree in place.
    document = QDomDocument();
    QFile file(m_documentPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream stream(&file);
    // Must come before the read. The parser then gets decoded text, so an encoding named in the
    // XML declaration plays no part.
    stream.setCodec(GbkCodec::codec());
    // A parse error can leave a partial tree behind: keep nothing of it.
    if (!document.setContent(stream.readAll()))
        document = QDomDocument();
}

void KelvoAnalyst_ConfigHelper::releaseDocument()
{
    document = QDomDocument();
}

QDomElement KelvoAnalyst_ConfigHelper::section(const QString& tagName) const
{
    // On an empty document the root is a null element, and its children are null in turn, so
    // callers test the result with isNull().
    return document.documentElement().firstChildElement(tagName);
}

QDomElement KelvoAnalyst_ConfigHelper::messageServerNode() const
{
    return section("messageserver");
}
QDomElement KelvoAnalyst_ConfigHelper::forumNode() const
{
    return section("forum");
}
QDomElement KelvoAnalyst_ConfigHelper::trade0Node() const
{
    return section("trade0");
}
QDomElement KelvoAnalyst_ConfigHelper::titleBtnsNode() const
{
    return section("titlebtns");
}

void KelvoAnalyst_ConfigHelper::readConfig()
{
    loadDocument();
    const QDomElement root = document.documentElement();
    const QDomElement sysInfo = root.firstChildElement("sysInfo");
    // A missing element is null and its text empty, so an absent setting reads the same as an
    // empty one.
    auto text = [&sysInfo](const char* tag) { return sysInfo.firstChildElement(tag).text(); };

    name = text("name");
    pinyin = text("pinyin");
    version = text("version");
    loginIp = text("loginIp");
    loginPort = portFromText(text("loginPort"));
    registerPort = portFromText(text("registerPort"));
    visitorUsername = text("visitorUsername");
    visitorPassword = text("visitorPassword");
    advUrl = text("advUrl");
    advMd5Url = text("advMd5Url");
    updateUrl = text("updateUrl");
    innerWebUrl = text("innerWebUrl");

    // From here on bits are only switched on. The mere presence of a section element sets its
    // flag, even if the element is empty.
    if (!innerWebUrl.isEmpty())
        flags |= F_HAS_INNER_WEBURL;
    if (!root.firstChildElement("messageserver").isNull())
        flags |= F_HAS_MESSAGESERVER;
    if (!root.firstChildElement("trade0").isNull())
        flags |= F_HAS_TRADE0;
    if (!root.firstChildElement("trade1").isNull())
        flags |= F_HAS_TRADE1;
    // This bit comes from the command line, not from the file.
    if (QCoreApplication::arguments().contains(QStringLiteral("-dbg")))
        flags |= F_DEBUG;
    if (!root.firstChildElement("forum").isNull())
        flags |= F_HAS_FORUM;
    for (const FlagElement& element : kFlagElements) {
        // " 1 " counts as on; "01", "true" and a missing element do not.
        if (text(element.tag).trimmed() == QLatin1String("1"))
            flags |= element.bit;
    }

    // The strings and flags are copies, so they outlast the tree.
    releaseDocument();
}
