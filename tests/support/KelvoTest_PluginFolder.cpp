/*
 * Points the trade helper at the object's own folder while it exists and puts real libraries or a
 * plain text file there on request.
 */
#include "KelvoTest_PluginFolder.h"

#include "KelvoAnalystUi_MainWindow_TradeHelper.h"

#include <QFile>

KelvoTest_PluginFolder::KelvoTest_PluginFolder()
{
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(m_dir.path());
}

KelvoTest_PluginFolder::~KelvoTest_PluginFolder()
{
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QString());
}

bool KelvoTest_PluginFolder::add(const QString& fileName, Kind kind)
{
    const QString target = m_dir.filePath(fileName);
    switch (kind) {
    case FakeTrade:
        // QFile::copy() does not overwrite, so adding a library under a name already taken returns
        // false.
        return QFile::copy(QStringLiteral(KELVO_FAKE_TRADE_PLUGIN), target);
    case Foreign:
        return QFile::copy(QStringLiteral(KELVO_FOREIGN_PLUGIN), target);
    case NotALibrary: {
        QFile file(target);
        return file.open(QIODevice::WriteOnly) && file.write("no library\n") > 0;
    }
    }
    return false;
}
