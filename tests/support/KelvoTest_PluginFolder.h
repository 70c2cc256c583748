#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder from which the main window loads its trading plug-in
// while the object exists (KelvoAnalystUi_MainWindow::TradeHelper's
// folder). Files are put in under the names the test chooses:
//
//   KelvoTest_PluginFolder plugins;
//   plugins.add("KelvoTradeSystem0.so", KelvoTest_PluginFolder::FakeTrade);
//   KelvoAnalystUi_MainWindow window; // binds the fake
//
// A loaded copy stays loaded for the rest of the process; each folder is a
// new one, so no test meets another's copy.
class KelvoTest_PluginFolder
{
public:
    enum Kind {
        FakeTrade,   // KelvoTest_FakeTradePlugin
        Foreign,     // a plug-in without the trading interface
        NotALibrary, // a text file
    };

    KelvoTest_PluginFolder();
    ~KelvoTest_PluginFolder();

    // True when the file is in place.
    bool add(const QString& fileName, Kind kind);
    QString filePath(const QString& fileName) const { return m_dir.filePath(fileName); }

private:
    QTemporaryDir m_dir;
};
