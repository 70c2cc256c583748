#pragma once

#include "KelvoAnalystUi_MainWindow_SubUiHelper.h"
#include "Singleton.h"

#include <QSharedPointer>
#include <QString>

class ITradeInf;
class KelvoAnalyst_JsonParserLogin;

// Binds the trading plug-in: loads it once by absolute path from the plug-in
// folder (never through Qt's library search), keeps its root object as a
// child, so the root goes with the main window while the library stays
// loaded, and puts the plug-in's trade widget into the trade panel with the
// panel's close button (FUNC_TRADE_PANEL, para 0). It also keeps the
// market-data login result while the trade login runs.
class KelvoAnalystUi_MainWindow::TradeHelper : public KelvoAnalystUi_MainWindow::SubUiHelper,
                                               public Singleton<KelvoAnalystUi_MainWindow::TradeHelper>
{
public:
    // The helper of a bound plug-in; null when the plug-in file is missing,
    // does not load or its root does not answer the interface id (a debug
    // line with the reason).
    static TradeHelper* bind(KelvoAnalystUi_MainWindow* window, QWidget* container);

    // The folder the plug-in is loaded from: the program's folder +
    // "/plugins/" unless another one was set.
    static QString pluginFolder();
    // Another folder for the plug-in; empty goes back to the default.
    static void setPluginFolder(const QString& folder);
    // "KelvoTradeSystem0.so" with a trade0 section, else "KelvoTradeSystem1.so".
    static QString pluginFileName();

    ITradeInf* tradeInterface() const { return m_trade; }
    QObject* root() const { return m_root; }
    // The absolute path of the bound plug-in file.
    QString fileName() const { return m_fileName; }
    // The trade widget placed in the panel; null when the plug-in gave none.
    QWidget* tradeWidget() const { return m_widget; }

    // The market-data login result kept while the trade login runs.
    QSharedPointer<KelvoAnalyst_JsonParserLogin> pendingLogin() const { return m_pendingLogin; }
    void setPendingLogin(const QSharedPointer<KelvoAnalyst_JsonParserLogin>& result) { m_pendingLogin = result; }

private:
    TradeHelper(KelvoAnalystUi_MainWindow* window, QWidget* container, QObject* root, ITradeInf* trade,
                const QString& fileName);

    QObject* m_root;
    ITradeInf* m_trade;
    QString m_fileName;
    QWidget* m_widget = nullptr;
    QSharedPointer<KelvoAnalyst_JsonParserLogin> m_pendingLogin;
};
