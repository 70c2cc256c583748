#pragma once

#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_FuncEnum.h"
#include "Singleton.h"

#include <QMainWindow>
#include <QRect>
#include <QUrl>
#include <QVariant>

class KelvoAnalystUi_FrameLayer;
class KelvoAnalystUi_MessageBoxHelper;
class KelvoAnalystUi_WebView;
class QAction;
class QMenu;
class QPushButton;
class Ui_KelvoAnalystUi_MainWindow;

// The program's one top-level window: a frameless window with its own head
// (greeting and user menu, update and window buttons), a title bar of
// function buttons, left tabs, the page stack, the forum and trade panels
// under it and the status bar. The configuration's feature flags decide at
// construction which parts exist. The data manager drives it as its UI: the
// status-bar indicators follow its links, and initAfterLogin sets the window
// up after every login.
//
// Other parts of the program reach the window through instance(), which is
// null before the constructor and from the start of the destructor on.
class KelvoAnalystUi_MainWindow : public QMainWindow,
                                  public KelvoAnalyst_FuncEnum,
                                  public Singleton<KelvoAnalystUi_MainWindow>,
                                  public KelvoAnalyst_DataManagerUi
{
    Q_OBJECT

public:
    class SubUiHelper;
    class ForumHelper;
    class SelfConfHelper;
    class TradeHelper;
    class ReturnHelpper;

    explicit KelvoAnalystUi_MainWindow(QWidget* parent = nullptr);
    ~KelvoAnalystUi_MainWindow() override;

    // The form's widgets.
    Ui_KelvoAnalystUi_MainWindow* form() const { return m_ui; }

    void showUpdateButton();
    // The panel that hosts the trading plug-in's widget.
    QWidget* tradePanel() const;
    // The user menu behind the greeting button and its rows.
    QMenu* userMenu() const { return m_userMenu; }
    QAction* registerAction() const { return m_actRegister; }
    QAction* loginAction() const { return m_actLogin; }
    QAction* modPwdAction() const { return m_actModPwd; }
    QAction* changeUserAction() const { return m_actChangeUser; }
    // Shows the trade panel again once its close button hid it.
    QAction* tradePanelAction() const { return m_actTradePanel; }
    // The information page; null without an inner web address.
    KelvoAnalystUi_WebView* webView() const { return m_webView; }
    KelvoAnalystUi_FrameLayer* frameLayer() const { return m_frame; }
    // The trading plug-in's binding; null while trading is off.
    TradeHelper* tradeHelper() const { return m_tradeHelper; }
    // The dispatcher's back-navigation history.
    ReturnHelpper* returnHelper() const { return m_returnHelper; }

    // Maximize when normal, restore when maximized.
    void toggleMaximized();

    // KelvoAnalyst_DataManagerUi
    void attachLink(const QString& indicator, const QString& caption, QObject* link) override;
    ITradeInf* tradeInterface() override;
    // Runs a function of the window (FuncCode) through the history. A call
    // made while another one runs is dropped, and so is a function whose page
    // this window does not have.
    void execFunc(int func, const QVariant& para) override;
    bool isExecuting() override { return m_executing; }
    bool tradePanelVisible() override;
    void setTradePanelVisible(bool visible) override;
    // The commodity chooser is not part of this window: nothing is chosen.
    tMerp* chooseMerp() override;
    void initAfterLogin() override;
    // Runs the login dialog modally; while it exists, isLoginDialogOpen().
    void runLoginDialog(int autoLogin, const QString& message, LoginPage page) override;
    bool isLoginDialogOpen() override;
    void closeUpdateDialog() override;
    void refreshQuoteMarkets() override;
    void exitApplication() override;

public slots:
    void slot_OnRegister();
    void slot_OnLogin();
    void slot_OnModPwd();
    void slot_OnChangeUser();
    void slot_OnTradePanel();
    void slot_BtnClicked();
    void slot_SetRaise();

private slots:
    // The plug-in's requests (RespMessage): [text] is told, [text, answer]
    // asks yes or no and writes the answer through the bool pointer.
    void slot_ProTradeCmd(int code, QVariant paras);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A close from the window system (Alt+F4, the task bar) asks as the
    // close button does.
    void closeEvent(QCloseEvent* event) override;

private:
    // The close button's question; the program ends on yes.
    void askToExit();
    void connectButtons();
    void createMessagePage();
    void createInformationPage();
    void createMerpClassPage();
    void createQuickChooser();
    void createUserMenu();
    void updateUserMenu();
    void paintMaxButton();
    void coverWorkArea();
    void loginAgain(bool registerPage);
    void bindTradePlugin();
    bool hasPageFor(int func) const;
    // The information page's address: para as text, else the configured one.
    QUrl innerWebAddress(const QVariant& para) const;
    void showPage(int func, const QVariant& para);
    void runAction(int func, const QVariant& para);
    void tradeCurrentMerp(int command);
    void runWebAction(int func, const QString& text);
    void runUpdateCheck();

    ReturnHelpper* m_returnHelper = nullptr;
    TradeHelper* m_tradeHelper = nullptr;
    ForumHelper* m_forumHelper = nullptr;
    KelvoAnalystUi_MessageBoxHelper* m_messageBoxHelper = nullptr;
    Ui_KelvoAnalystUi_MainWindow* m_ui = nullptr;
    KelvoAnalystUi_WebView* m_webView = nullptr;
    QMenu* m_userMenu = nullptr;
    QAction* m_actRegister = nullptr;
    QAction* m_actLogin = nullptr;
    QAction* m_actModPwd = nullptr;
    QAction* m_actChangeUser = nullptr;
    QAction* m_actTradePanel = nullptr;
    KelvoAnalystUi_FrameLayer* m_frame = nullptr;
    QRect m_normalGeometry;
    bool m_executing = false;
    bool m_askingToExit = false;
};
