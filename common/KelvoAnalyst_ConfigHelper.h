#pragma once

#include "Singleton.h"

#include <QDomDocument>
#include <QObject>
#include <QString>

// Feature-flag bits of KelvoAnalyst_ConfigHelper::flags.
enum KelvoFeatureFlag : unsigned int {
    F_HAS_MESSAGESERVER = 0x1,
    F_USE_MEROC = 0x2,
    F_NO_EXPIRE = 0x4,
    F_USE_MD5_LOGIN = 0x8,
    F_USE_REGISTER = 0x10,
    F_NO_GUEST = 0x20,
    F_HAS_INNER_WEBURL = 0x40,
    F_INNER_WEBTOOLKIT_ONLYONESTEP = 0x80,
    F_USE_YITIAN_THRESHOLD = 0x100,
    F_NOHISTRORY_OF_NOTRANSNUMCHANGE = 0x200,
    F_USE_MERP_CLASS = 0x400,
    F_SHOW_MERPCLASS_ATSTART = 0x800,
    F_REGISTER_SIMULATE = 0x1000,
    F_HAS_TRADE0 = 0x2000,
    F_HAS_TRADE1 = 0x4000,
    F_USE_MOD_PWD = 0x8000,
    F_CLEAR_YESTERTAY_HISTORY = 0x10000,
    F_USE_HKSTOCK_INTERFACE = 0x20000,
    F_DEBUG = 0x40000,
    F_HAS_FORUM = 0x80000,
    F_VISITOR = 0x100000,
    F_USE_UTF8_LOGIN = 0x200000,
    F_ENABLE_TCPSPEED_CALCULATER = 0x400000,
    F_POPUP_FIRSTMESSAGE = 0x800000,
    F_USE_QUICKCHOOSE = 0x1000000,
    F_SERVER_OVERRIDE = 0x2000000,
};

// Either trading section: trading is enabled.
constexpr unsigned int F_TRADING_ENABLED = F_HAS_TRADE0 | F_HAS_TRADE1;

// The build configuration, read once from Configs.xml (GBK). The program
// owns the one instance and publishes it as the application property
// "confighelper" (a void pointer); every deliverable reaches it through
// instance() and asks for flags through flagSet().
class KelvoAnalyst_ConfigHelper : public QObject, public Singleton<KelvoAnalyst_ConfigHelper>
{
    Q_OBJECT

public:
    static const char* const kResourcePath;

    explicit KelvoAnalyst_ConfigHelper(QObject* parent = nullptr);
    // Reads the configuration from another file; used for other builds' files.
    explicit KelvoAnalyst_ConfigHelper(const QString& documentPath, QObject* parent = nullptr);
    ~KelvoAnalyst_ConfigHelper() override;

    // The configuration of the process: this deliverable's own instance, or
    // else the one published in "confighelper". The plug-in and the shared
    // libraries make none, so their Singleton pointer stays null and they
    // read the program's. Null when there is none.
    static KelvoAnalyst_ConfigHelper* instance();

    bool testFlag(unsigned int mask) const { return (flags & mask) != 0; }
    // testFlag of instance(); false while there is none.
    static bool flagSet(unsigned int mask)
    {
        const KelvoAnalyst_ConfigHelper* config = instance();
        return config && config->testFlag(mask);
    }
    void setFlag(unsigned int mask, bool on);

    // Section elements; null outside a loadDocument()/releaseDocument() bracket.
    void loadDocument();
    void releaseDocument();
    QDomElement messageServerNode() const;
    QDomElement forumNode() const;
    QDomElement trade0Node() const;
    QDomElement titleBtnsNode() const;

    QString name;
    QString pinyin;
    QString version;
    QString loginIp;
    quint16 loginPort = 0;
    quint16 registerPort = 0;
    QString visitorUsername;
    QString visitorPassword;
    QString advUrl;
    QString advMd5Url;
    QString updateUrl;
    QString innerWebUrl;
    QString userName;
    qint32 userId = 0;
    QString password;
    QDomDocument document;
    quint32 flags = 0;

private:
    void readConfig();
    QDomElement section(const QString& tagName) const;

    QString m_documentPath;
};
