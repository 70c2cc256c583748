#pragma once

#include "KelvoAnalystUi_FuncTable.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "Singleton.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>

class KelvoAnalystUi_FrameLayer;
class KelvoAnalystUi_MessageBoxHelper;
class KelvoAnalystUi_StaleQuotes;
class KelvoAnalystUi_TrayIco;
class KelvoAnalystUi_WebView;
class KelvoMessageForm;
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
// up after every login. The script bindings and the window-wide keys reach
// its dispatcher through KelvoAnalyst_DispatcherUi, published once the
// window is built.
//
// Other parts of the program reach the window through instance(), which is
// null before the constructor and from the start of the destructor on.
class KelvoAnalystUi_MainWindow : public QMainWindow,
                                  public Singleton<KelvoAnalystUi_MainWindow>,
                                  public KelvoAnalyst_DataManagerUi,
                                  public KelvoAnalyst_DispatcherUi
{
    Q_OBJECT

public:
    class SubUiHelper;
    class ForumHelper;
    class LeftBtnHelper;
    class TitleBtnHelper;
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
    QAction* forumPanelAction() const { return m_actForumPanel; }
    // The information page; null without an inner web address.
    KelvoAnalystUi_WebView* webView() const { return m_webView; }
    // The message page; null without the messageserver section.
    KelvoMessageForm* messagePage() const { return m_messagePage; }
    KelvoAnalystUi_FrameLayer* frameLayer() const { return m_frame; }
    // The trading plug-in's binding; null while trading is off.
    TradeHelper* tradeHelper() const { return m_tradeHelper; }
    // The dispatcher's back-navigation history.
    ReturnHelpper* returnHelper() const { return m_returnHelper; }
    LeftBtnHelper* leftBtnHelper() const { return m_leftBtnHelper; }
    TitleBtnHelper* titleBtnHelper() const { return m_titleBtnHelper; }
    KelvoAnalystUi_TrayIco* trayIco() const { return m_tray; }
    // The message page's classes in their configured order; none while
    // there is no message page.
    QStringList messageClassNames() const;
    // The dispatcher's functions: a page built apart from the window (the
    // commodity class page, the message page) registers its codes here.
    KelvoAnalystUi_FuncTable* funcTable() { return &m_funcs; }
    // The commodity chooser behind chooseMerp: runs modally and returns the
    // chosen commodity or null.
    void setMerpChooser(const std::function<tMerp*()>& chooser) { m_merpChooser = chooser; }

    // Maximize when normal, restore when maximized.
    void toggleMaximized();

    // KelvoAnalyst_DataManagerUi and KelvoAnalyst_DispatcherUi
    ITradeInf* tradeInterface() override;

    // KelvoAnalyst_DispatcherUi
    // Runs a function of the window (FuncCode) through the history. A call
    // made while another one runs is dropped, and so is a function whose page
    // this window does not have.
    void execFunc(int func, const QVariant& para) override;
    bool isExecuting() override { return m_executing; }
    bool tradePanelVisible() override;
    void setTradePanelVisible(bool visible) override;
    // Without a registered chooser nothing is chosen.
    tMerp* chooseMerp() override;
    QWidget* currentPage() override;

    // KelvoAnalyst_DataManagerUi
    void attachLink(const QString& indicator, const QString& caption, QObject* link) override;
    void initAfterLogin() override;
    // Runs the login dialog modally; while it exists, isLoginDialogOpen().
    void runLoginDialog(int autoLogin, const QString& message, LoginPage page) override;
    bool isLoginDialogOpen() override;
    void closeUpdateDialog() override;
    void refreshQuoteMarkets() override;
    void exitApplication() override;
    QSet<int> visibleChartMerps() override;
    bool isQuotePageShown() override;

public slots:
    void slot_OnRegister();
    void slot_OnLogin();
    void slot_OnModPwd();
    void slot_OnChangeUser();
    void slot_OnTradePanel();
    void slot_OnForumPanel();
    void slot_BtnClicked();
    void slot_SetRaise();
    // Makes a title button at that priority for another page and writes it
    // through out before returning.
    void slot_CreateTitleBtn(QPushButton** out, int priority);

private slots:
    // The plug-in's requests (RespMessage): [text] is told, [text, answer]
    // asks yes or no and writes the answer through the bool pointer; a
    // third entry names the window the box goes over (the second then
    // invalid for a text told); RespPasswordChanged replaces the user's
    // remembered password.
    void slot_ProTradeCmd(int code, QVariant paras);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A close from the window system (Alt+F4, the task bar) asks as the
    // close button does.
    void closeEvent(QCloseEvent* event) override;

private:
    void connectButtons();
    void createMessagePage();
    void createInformationPage();
    void createMerpClassPage();
    void createQuickChooser();
    void createUserMenu();
    void updateUserMenu();
    void paintMaxButton();
    void coverWorkArea();
    QRect firstNormalGeometry() const;
    void loginAgain(bool registerPage);
    void bindTradePlugin();
    void registerFunctions();
    // The information page's address: para as text, else the configured one.
    QUrl innerWebAddress(const QVariant& para) const;
    void tradeCurrentMerp(int command);
    void runWebAction(int func, const QString& text);
    void runUpdateCheck();

    LeftBtnHelper* m_leftBtnHelper = nullptr;
    ReturnHelpper* m_returnHelper = nullptr;
    TitleBtnHelper* m_titleBtnHelper = nullptr;
    TradeHelper* m_tradeHelper = nullptr;
    ForumHelper* m_forumHelper = nullptr;
    KelvoAnalystUi_MessageBoxHelper* m_messageBoxHelper = nullptr;
    Ui_KelvoAnalystUi_MainWindow* m_ui = nullptr;
    KelvoAnalystUi_WebView* m_webView = nullptr;
    KelvoMessageForm* m_messagePage = nullptr;
    QMenu* m_userMenu = nullptr;
    QAction* m_actRegister = nullptr;
    QAction* m_actLogin = nullptr;
    QAction* m_actModPwd = nullptr;
    QAction* m_actChangeUser = nullptr;
    QAction* m_actTradePanel = nullptr;
    QAction* m_actForumPanel = nullptr;
    KelvoAnalystUi_FrameLayer* m_frame = nullptr;
    KelvoAnalystUi_StaleQuotes* m_staleQuotes = nullptr;
    KelvoAnalystUi_TrayIco* m_tray = nullptr;
    QRect m_normalGeometry;
    KelvoAnalystUi_FuncTable m_funcs;
    std::function<tMerp*()> m_merpChooser;
    bool m_executing = false;
};
