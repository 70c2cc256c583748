#pragma once

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class KelvoTest_HttpResponder;

// The configuration a trade session runs on in tests: a temporary data
// folder, the program's configuration object (published) read from a
// Configs.xml whose trade0 section points at loopback (the web services at
// the HTTP responder, the version file at kVersionTarget), and a server list
// under DIRBASE + "trade/" whose servers all are the trade server's port:
// "请选择服务器" (unused), "A正式服务器1" (normal) and "A模拟服务器1" (test
// users such as moni01), and the column tables of the shipped
// configuration or the test's own. Create it before the plug-in's root
// object.
class KelvoTest_TradeConfig
{
public:
    struct Options
    {
        QString companyName = QStringLiteral("wd");
        QString otherFun = QStringLiteral("0");
        QString quickTrade = QStringLiteral("2");
        // Without it no server can be chosen.
        bool serverList = true;
        // Without them every web address of trade0 but ConfigUrl is empty.
        bool webServices = true;
        // The column tables: empty for the build's shipped ones, else the
        // whole element that replaces it ("<holdtable>...</holdtable>", or
        // "" with a space to leave the table out).
        QString holdTable;
        QString valueInsureTable;
        QString orderTable;
    };

    // Targets of the web services on the responder; the session appends its
    // query to the last three.
    static const QString kVersionTarget;
    static const QString kMerpPropertyTarget;
    static const QString kAccountPageTarget;
    static const QString kUserNameTarget;
    static const QString kOrderCountTarget;

    KelvoTest_TradeConfig(quint16 tradePort, const KelvoTest_HttpResponder& web);
    KelvoTest_TradeConfig(quint16 tradePort, const KelvoTest_HttpResponder& web, const Options& options);
    ~KelvoTest_TradeConfig();

    KelvoAnalyst_ConfigHelper& config() { return *m_config; }
    // The element tag of trade0 in the shipped configuration, as text.
    static QString shippedTable(const QString& tag);
    QString dirBase() const { return m_home.dirBase(); }

private:
    KelvoTest_DataHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};
