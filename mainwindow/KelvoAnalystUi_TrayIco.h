#pragma once

#include "Singleton.h"

#include <QList>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

// The program's tray icon and its menu (show, relogin, update, exit), and
// the program's one exit: slot_Exit, asking "是否确定退出？" first when told
// to. Modal steps disable menu rows while they run; a row is enabled again
// once every step that disabled it has enabled it. The icon shows only
// where the desktop has a tray. GUI thread only.
class KelvoAnalystUi_TrayIco : public QObject, public Singleton<KelvoAnalystUi_TrayIco>
{
    Q_OBJECT

public:
    // The rows' "act" numbers.
    enum Act { ActShow = 0, ActUpdate = 1, ActRelogin = 2, ActExit = 3 };

    explicit KelvoAnalystUi_TrayIco(QObject* parent = nullptr);
    ~KelvoAnalystUi_TrayIco() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }
    // The row of an act; null when none.
    QAction* action(int act) const;

    // Disables the rows whose "act" is listed and returns them.
    QList<QAction*> disableActions(const QList<int>& acts);
    // Undoes one disableActions for each row.
    void enableActions(const QList<QAction*>& actions);
    // Outstanding disable requests of a row.
    static int disableCount(QAction* action);

public slots:
    void slot_AboutToShow();
    void slot_ActionTrigged();
    void slot_IconActivated(QSystemTrayIcon::ActivationReason reason);
    // Ends the event loop with 0; when flag is set, only after the user
    // confirms.
    void slot_Exit(bool flag);
    void slot_Exit() { slot_Exit(true); }

private:
    void runAct(int act);

    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
};
