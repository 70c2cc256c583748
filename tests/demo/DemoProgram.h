#pragma once

#include "GbkCodec.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_DataHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A build's configuration (a GBK Configs.xml) run in process against the
// demonstration centre on free loopback ports: the centre serves what the
// configuration asks for, the configuration is copied with the centre's
// ports in place of its own and made the process's, and the data folder
// is a temporary one for the build's pinyin. Fails the running test when a
// step fails.
struct DemoProgram
{
    void start(const QString& configsXml)
    {
        QFile shipped(configsXml);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QString xml = GbkCodec::toUnicode(shipped.readAll());

        KelvoDemo_Settings settings;
        {
            KelvoAnalyst_ConfigHelper built(configsXml);
            settings = KelvoDemo_Settings::fromConfig(built);
            home.reset(new KelvoTest_DataHome(built.pinyin));
        }
        const QString loginPort = QStringLiteral("<loginPort>%1</loginPort>").arg(settings.loginPort);
        const QString web = QStringLiteral("127.0.0.1:%1").arg(settings.webPort);
        QVERIFY(xml.contains(loginPort) && xml.contains(web));
        settings.takeFreePorts();
        centre.reset(new KelvoDemo_Centre(settings));
        QVERIFY2(centre->start(), qPrintable(centre->errorString()));

        xml.replace(loginPort, QStringLiteral("<loginPort>%1</loginPort>").arg(centre->loginPort()));
        xml.replace(web, QStringLiteral("127.0.0.1:%1").arg(centre->webPort()));
        const QString path = folder.filePath(QStringLiteral("Configs.xml"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(GbkCodec::fromUnicode(xml));
        copy.close();
        config.reset(new KelvoAnalyst_ConfigHelper(path));
    }

    QTemporaryDir folder;
    std::unique_ptr<KelvoTest_DataHome> home;
    std::unique_ptr<KelvoDemo_Centre> centre;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> config;
};
