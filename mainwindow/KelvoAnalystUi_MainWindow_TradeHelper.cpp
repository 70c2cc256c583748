/*
 * Loads one of two trading plug-ins and wires its widget into the trade panel. bind checks the
 * file, the load and the interface in turn and reaches the private constructor only when all three
 * succeed, so a new helper starts with a root and an interface that are not null. The constructor
 * then takes over the root object, fills the container and adds the inherited close button.
 */
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"

#include "ITradeInf.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QPushButton>

namespace {

// A change here reaches only later calls to bind; a helper already bound keeps its m_fileName.
QString g_pluginFolder;

} // namespace

KelvoAnalystUi_MainWindow::TradeHelper* KelvoAnalystUi_MainWindow::TradeHelper::bind(KelvoAnalystUi_MainWindow* window,
                                                                                     QWidget* container)
{
    const QString path = QDir(pluginFolder()).absoluteFilePath(pluginFileName());
    if (!QFileInfo(path).isFile()) {
        qCDebug(lcMainWindow).noquote() << QStringLiteral("KelvoAnalystUi_MainWindow::TradeHelper: no plug-in file")
                                        << path;
        return nullptr;
    }
    // The loader goes at the end of this function without unloading: the
    // library stays loaded for the rest of the run.
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    if (!root) {
        qCDebug(lcMainWindow).noquote() << QStringLiteral(
            "KelvoAnalystUi_MainWindow::TradeHelper: the plug-in does not load:")
                                        << loader.errorString();
        return nullptr;
    }
    qCDebug(lcMainWindow).noquote() << QStringLiteral("KelvoAnalystUi_MainWindow::TradeHelper: loaded") << path;
    ITradeInf* trade = qobject_cast<ITradeInf*>(root);
    if (!trade) {
        qCDebug(lcMainWindow).noquote() << QStringLiteral("KelvoAnalystUi_MainWindow::TradeHelper:") << path
                                        << QStringLiteral("does not answer") << QStringLiteral(ITradeInf_iid);
        // No helper has taken the root as its child yet, so it is deleted by hand here.
        delete root;
        return nullptr;
    }
    return new TradeHelper(window, container, root, trade, path);
}

KelvoAnalystUi_MainWindow::TradeHelper::TradeHelper(KelvoAnalystUi_MainWindow* window, QWidget* container,
                                                    QObject* root, ITradeInf* trade, const QString& fileName)
    : SubUiHelper(window)
    , m_root(root)
    , m_trade(trade)
    , m_fileName(fileName)
{
    m_root->setParent(this);
    // The container must not have a layout yet, because Qt gives a widget only one and refuses a
    // second.
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_widget = m_trade->widgetFor(window, 0);
    if (m_widget)
        layout->addWidget(m_widget, 0);
    // Without this filter the inherited eventFilter would see no resize, and the button would stay
    // at its first position.
    container->installEventFilter(this);
    // This has to follow the trade widget: the button raises itself just once, when it is made,
    // and a widget put into the panel later would lie above it.
    QPushButton* close = addCloseButton(container);
    close->setProperty("func", FUNC_TRADE_PANEL);
    close->setProperty("para", 0);
}

QString KelvoAnalystUi_MainWindow::TradeHelper::pluginFolder()
{
    if (!g_pluginFolder.isEmpty())
        return g_pluginFolder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/");
}

void KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(const QString& folder)
{
    g_pluginFolder = folder;
}

QString KelvoAnalystUi_MainWindow::TradeHelper::pluginFileName()
{
    return KelvoAnalyst_ConfigHelper::flagSet(F_HAS_TRADE0) ? QStringLiteral("KelvoTradeSystem0.so")
                                                            : QStringLiteral("KelvoTradeSystem1.so");
}
