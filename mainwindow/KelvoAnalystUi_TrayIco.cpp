/*
 * Puts an icon in the system tray with a four-row menu and routes its clicks to the main window,
 * the data manager or the program's exit. Each row carries its act number as a property, and
 * runAct switches on that number. Disabling is counted per row in one map shared by the process,
 * so modal steps may overlap. For that to work, each list returned by disableActions has to be
 * handed to enableActions exactly once, on every way out of the step.
 */
#include "KelvoAnalystUi_TrayIco.h"

#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMap>
#include <QMenu>

namespace {

// Outstanding disable requests per row, for the whole run.
QMap<QAction*, int>& disableCounts()
{
    // The key is the row's address, so an entry that outlived its row could be taken for the count
    // of a new row at the same address.
    static QMap<QAction*, int> counts;
    return counts;
}

} // namespace

KelvoAnalystUi_TrayIco::KelvoAnalystUi_TrayIco(QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon)
    , m_menu(new QMenu)
{
    m_icon->setIcon(QIcon(QStringLiteral(":/selfconf/logo.ico")));
    if (const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        m_icon->setToolTip(config->name);
    // Shown for the whole run: without a tray yet, it docks when one appears.
    m_icon->show();
    connect(m_icon, &QSystemTrayIcon::activated, this, &KelvoAnalystUi_TrayIco::slot_IconActivated);

    const struct
    {
        const char* text;
        int act;
    } rows[] = {{"显示", ActShow}, {"重新登录", ActRelogin}, {"更新", ActUpdate}, {"退出", ActExit}};
    for (const auto& row : rows) {
        QAction* action = m_menu->addAction(QString::fromUtf8(row.text));
        action->setProperty("act", row.act);
        connect(action, &QAction::triggered, this, &KelvoAnalystUi_TrayIco::slot_ActionTrigged);
    }
    m_icon->setContextMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &KelvoAnalystUi_TrayIco::slot_AboutToShow);
}

KelvoAnalystUi_TrayIco::~KelvoAnalystUi_TrayIco()
{
    m_icon->hide();
    // The rows go with the menu; their counts go with them.
    for (QAction* action : m_menu->actions())
        disableCounts().remove(action);
    // The icon does not own its context menu, and neither object was given a parent, so both are
    // deleted here.
    delete m_menu;
    delete m_icon;
}

QAction* KelvoAnalystUi_TrayIco::action(int act) const
{
    for (QAction* row : m_menu->actions()) {
        // A property that is missing or not a number converts to 0, which is also ActShow; isInt
        // keeps such a row from being taken for the show row.
        bool isInt = false;
        if (row->property("act").toInt(&isInt) == act && isInt)
            return row;
    }
    return nullptr;
}

QList<QAction*> KelvoAnalystUi_TrayIco::disableActions(const QList<int>& acts)
{
    QList<QAction*> result;
    for (QAction* row : m_menu->actions()) {
        bool isInt = false;
        const int act = row->property("act").toInt(&isInt);
        if (isInt && acts.contains(act))
            result.append(row);
    }
    for (QAction* row : qAsConst(result)) {
        row->setEnabled(false);
        ++disableCounts()[row];
    }
    return result;
}

void KelvoAnalystUi_TrayIco::enableActions(const QList<QAction*>& actions)
{
    QMap<QAction*, int>& counts = disableCounts();
    for (QAction* row : actions) {
        auto found = counts.find(row);
        // Two disables leave a count of 2: the first enable lowers it to 1 and the row stays grey,
        // the second finds 1, drops the entry and enables the row. A row without an entry is
        // simply enabled.
        if (found == counts.end() || found.value() <= 1) {
            if (found != counts.end())
                counts.erase(found);
            row->setEnabled(true);
        } else {
            --found.value();
        }
    }
}

int KelvoAnalystUi_TrayIco::disableCount(QAction* action)
{
    return disableCounts().value(action, 0);
}

void KelvoAnalystUi_TrayIco::slot_AboutToShow()
{
    m_menu->setWindowOpacity(1.0);
}

void KelvoAnalystUi_TrayIco::slot_ActionTrigged()
{
    // sender() is null when the slot is called directly and not through a signal; nothing runs
    // then.
    auto* row = qobject_cast<QAction*>(sender());
    if (row)
        runAct(row->property("act").toInt());
}

void KelvoAnalystUi_TrayIco::slot_IconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A right click arrives with another reason and is left to the context menu.
    if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
        return;
    if (KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance())
        window->slot_SetRaise();
}

void KelvoAnalystUi_TrayIco::slot_Exit(bool flag)
{
    // The rows are locked before the question appears, so the menu cannot start a second exit or a
    // relogin while it is open.
    const QList<QAction*> disabled = disableActions({ActExit, ActRelogin, ActShow, ActUpdate});
    if (flag) {
        // A box that cannot be shown counts as not confirmed.
        KelvoAnalystUi_MessageBoxHelper* boxes = KelvoAnalystUi_MessageBoxHelper::instance();
        if (!boxes || !boxes->showMessage(QStringLiteral("是否确定退出？"), true)) {
            enableActions(disabled);
            return;
        }
    }
    m_icon->hide();
    // exit() only asks the event loop to end and returns at once, so the rows are still released
    // below and the counts stay balanced.
    QCoreApplication::exit(0);
    enableActions(disabled);
}

void KelvoAnalystUi_TrayIco::runAct(int act)
{
    KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
    switch (act) {
    case ActShow:
        if (window)
            window->slot_SetRaise();
        break;
    case ActUpdate:
        // The same step as the window's update function.
        if (window)
            window->execFunc(FUNC_UPDATE, QVariant());
        break;
    case ActRelogin:
        if (KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance()) {
            dataManager->execLoginDialog(0, QString());
            // A relogin that leaves nobody logged in ends the program without asking.
            if (!dataManager->loggedIn())
                slot_Exit(false);
        }
        break;
    case ActExit:
        slot_Exit(true);
        break;
    default:
        break;
    }
}
