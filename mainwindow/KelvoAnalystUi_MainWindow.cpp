/*
 * Builds the main window around a stack of pages and routes its functions through one table. The
 * constructor creates helpers and pages in an order they depend on; registerFunctions() and the
 * page creators fill the table, and execFunc() runs a code from it, whether a button, a menu row
 * or the login sent it. initAfterLogin() then fits pages, title buttons, menu and trading panel to
 * the user at hand. The trading plug-in is optional: m_tradeHelper stays null without it, and the
 * code that needs it tests for that. The window also answers the plug-in's questions and looks
 * after its own maximized geometry.
 */
#include "KelvoAnalystUi_MainWindow.h"

#include "BarPeriods.h"
#include "IForumInterface.h"
#include "ITradeInf.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_BringToFront.h"
#include "KelvoAnalystUi_Choose_Agent.h"
#include "KelvoAnalystUi_FrameLayer.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperCenerShow.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_Login_UserData.h"
#include "KelvoAnalystUi_ModPwdDlg.h"
#include "KelvoAnalystUi_MainWindow_ForumHelper.h"
#include "KelvoAnalystUi_MainWindow_LeftBtnHelper.h"
#include "KelvoAnalystUi_MainWindow_ReturnHelpper.h"
#include "KelvoAnalystUi_MainWindow_SelfConfHelper.h"
#include "KelvoAnalystUi_MainWindow_TitleBtnHelper.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MerpClass.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoAnalystUi_PanelShare.h"
#include "KelvoAnalystUi_StaleQuotes.h"
#include "KelvoAnalystUi_TcpSpeedIndicator.h"
#include "KelvoAnalystUi_TrayIco.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalystUi_WebPage.h"
#include "KelvoAnalystUi_WebView.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoAnalyst_ShortcutHelper.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoAnalyst_UpdateHelper.h"
#include "KelvoAnalyst_WebviewHelper.h"
#include "KelvoLogging.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotice.h"
#include "KelvoPlatform_Launcher.h"
#include "ProgramMessageBox.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {

const char kMessageBoxProperty[] = "KelvoAnalystUi_MessageBoxHelper";

// The functions that show a page of the stack; the left tabs follow them.
bool tabsFollow(int func)
{
    // The first test is a closed range and rests on the numeric order of the FUNC_ codes: a new
    // code numbered between its ends would move the left tabs too.
    return (func >= FUNC_MORE_MERP && func <= FUNC_FENSHI) || func == FUNC_INNER_WEB || func == FUNC_MERP_CLASS
        || (func >= FUNC_MESSAGE_BASE && func <= FUNC_MESSAGE_LAST);
}

QString tabs(int count)
{
    return QString(count, QLatin1Char('\t'));
}

} // namespace

KelvoAnalystUi_MainWindow::KelvoAnalystUi_MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui_KelvoAnalystUi_MainWindow)
{
    m_ui->setupUi(this);

    m_leftBtnHelper = new LeftBtnHelper(this);
    m_returnHelper = new ReturnHelpper(this);
    m_titleBtnHelper = new TitleBtnHelper(this);
    // Must come before createMessagePage() and createMerpClassPage(): it registers their codes as
    // having no page, and they register the real entries over that.
    registerFunctions();
    m_messageBoxHelper = new KelvoAnalystUi_MessageBoxHelper(this);
    // As a QObject: code below the shell invokes it by name.
    void* messageBoxHelper = static_cast<QObject*>(m_messageBoxHelper);
    // This QVariant constructor takes the address of the value, here of the void* variable, and
    // copies the pointer out of it. A void* keeps no type, so a reader has to cast it back to
    // QObject* and to nothing else.
    qApp->setProperty(kMessageBoxProperty, QVariant(QMetaType::VoidStar, &messageBoxHelper));

    // Before createMerpClassPage(), which hands tradeInterface() to its page, and before the
    // signal connection further down.
    bindTradePlugin();

    // m_forumHelper is set before createUserMenu(), which shows the forum row only when it is not
    // null.
    if (KelvoAnalyst_ConfigHelper::flagSet(F_HAS_FORUM))
        m_forumHelper = new ForumHelper(this, m_ui->forum_container);
    else
        m_ui->forum_container->hide();

    if (KelvoAnalyst_ConfigHelper::flagSet(F_ENABLE_TCPSPEED_CALCULATER))
        m_ui->indicator_tcpspeed->start();
    else
        m_ui->indicator_tcpspeed->hide();

    m_leftBtnHelper->select(FUNC_TREND);
    m_tray = new KelvoAnalystUi_TrayIco(this);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    connectButtons();
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/main.qss")));
    new KelvoAnalystUi_HelperCenerShow(this);
    // Every button of both bars, 交易面板 and the message classes' too.
    KelvoMessageNotice::setHomeWindow(this, {m_ui->head, m_ui->title});
    createQuickChooser();

    // eventFilter() paints this button itself. WA_Hover has Qt repaint it when the pointer enters
    // or leaves, without which the hover picture would lag behind.
    m_ui->btn_max->setAttribute(Qt::WA_Hover);
    m_ui->btn_max->installEventFilter(this);
    if (sSingleProcessHandler) {
        connect(sSingleProcessHandler, &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted, this,
                &KelvoAnalystUi_MainWindow::slot_SetRaise);
    }
    m_ui->btn_update->hide();
    if (const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        setWindowTitle(config->name);

    createMessagePage();
    createInformationPage();
    createMerpClassPage();
    createUserMenu();

    new KelvoAnalystUi_PanelShare(m_ui->widget, m_ui->trade_container, {m_ui->forum_container});
    m_staleQuotes = new KelvoAnalystUi_StaleQuotes(m_ui->trend);
    m_frame = new KelvoAnalystUi_FrameLayer(this, m_ui->head);
    connect(m_frame, &KelvoAnalystUi_FrameLayer::signal_ToggleMaximized, this,
            &KelvoAnalystUi_MainWindow::toggleMaximized);

    new KelvoAnalyst_ShortcutHelper(this);
    if (m_tradeHelper) {
        // The plug-in compiles its own copy of the interface: its signals
        // are found by signature. A yes/no answer is written through a
        // pointer to the plug-in's stack, so the call is direct and both
        // ends live on the GUI thread.
        Q_ASSERT_X(m_tradeHelper->root()->thread() == qApp->thread() && thread() == qApp->thread(),
                   "KelvoAnalystUi_MainWindow", "the trading plug-in's answers cross no thread");
        connect(m_tradeHelper->root(), SIGNAL(signal_CmdResponse(int, QVariant)), this,
                SLOT(slot_ProTradeCmd(int, QVariant)), Qt::DirectConnection);
    }

    // Comes last: from here on the data manager and the scripts can call into the window, so its
    // pages, menu and helpers have to exist.
    if (KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance())
        dataManager->setUi(this);
    KelvoAnalyst_DispatcherUi::setCurrent(this);
}

KelvoAnalystUi_MainWindow::~KelvoAnalystUi_MainWindow()
{
    // Nothing may reach the window while its children go: the data manager
    // and the scripts lose it here, the instance pointer with the Singleton
    // base, all before QWidget's destructor deletes the children.
    KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance();
    // Cleared only while it still points here; another window that has registered since keeps its
    // place. The dispatcher below is treated the same way.
    if (dataManager && dataManager->ui() == this)
        dataManager->setUi(nullptr);
    if (KelvoAnalyst_DispatcherUi::current() == this)
        KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    // The plug-in's root goes after the pages; what it emits on its way out
    // no longer reaches this window.
    if (m_tradeHelper)
        disconnect(m_tradeHelper->root(), nullptr, this, nullptr);
    // The property holds a plain pointer that nothing resets by itself, so it is emptied before
    // the helper goes.
    qApp->setProperty(kMessageBoxProperty, QVariant());
    // Frees only the structure with the pointers; the widgets it names belong to the window and go
    // with its children.
    delete m_ui;
    m_ui = nullptr;
}

void KelvoAnalystUi_MainWindow::showUpdateButton()
{
    m_ui->btn_update->show();
}

QWidget* KelvoAnalystUi_MainWindow::tradePanel() const
{
    return m_ui->trade_container;
}

void KelvoAnalystUi_MainWindow::toggleMaximized()
{
    // Only the state is switched here. Saving, covering and restoring the geometry happens in
    // changeEvent(), which the state change reaches whoever caused it.
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void KelvoAnalystUi_MainWindow::attachLink(const QString& indicator, const QString& caption, QObject* link)
{
    // Searched by object name at any depth below the window. An unknown name is only logged, and
    // the price link reaches the stale-quotes watcher even then.
    auto* widget = findChild<KelvoAnalystUi_NetstateIndicator*>(indicator);
    if (widget)
        widget->attachLink(caption, link);
    else
        qCDebug(lcMainWindow) << "KelvoAnalystUi_MainWindow::attachLink: no indicator" << indicator;
    if (indicator == QLatin1String("indicator_price"))
        m_staleQuotes->follow(link);
}

ITradeInf* KelvoAnalystUi_MainWindow::tradeInterface()
{
    return m_tradeHelper ? m_tradeHelper->tradeInterface() : nullptr;
}

// Runs one function code in fixed steps: page test, return record, show, left tabs, action. Each
// callback of an entry may be empty. A code that is not in the table still reaches record() and
// ends after it.
void KelvoAnalystUi_MainWindow::execFunc(int func, const QVariant& para)
{
    // A call made from inside a show or action callback is dropped, not queued. The rollback
    // resets the flag on every way out, so an early return cannot block later calls.
    if (m_executing)
        return;
    const QScopedValueRollback<bool> busy(m_executing, true);
    const KelvoAnalystUi_FuncTable::Entry* asked = m_funcs.find(func);
    // Asked before record() sees the call, so a function refused here never gets into the return
    // record.
    if (asked && asked->hasPage && !asked->hasPage(func, para)) {
        qCDebug(lcMainWindow) << "KelvoAnalystUi_MainWindow::execFunc: no page for function" << func;
        return;
    }
    // Back turns into the function it returns to.
    int code = func;
    QVariant value = para;
    if (m_returnHelper->record(code, value))
        return;
    // Looked up again because record() may have changed both code and value; the entry found above
    // can belong to another function.
    const KelvoAnalystUi_FuncTable::Entry* entry = m_funcs.find(code);
    if (!entry)
        return;
    if (entry->show)
        entry->show(code, value);
    if (tabsFollow(code))
        m_leftBtnHelper->select(code);
    if (entry->action)
        entry->action(code, value);
}

bool KelvoAnalystUi_MainWindow::tradePanelVisible()
{
    // isHidden() looks at the panel's own state. isVisible() would also be false for an open panel
    // whose window is not on the screen.
    return !m_ui->trade_container->isHidden();
}

void KelvoAnalystUi_MainWindow::setTradePanelVisible(bool visible)
{
    m_ui->trade_container->setVisible(visible);
}

tMerp* KelvoAnalystUi_MainWindow::chooseMerp()
{
    // Null when no chooser is set, and also when the form behind it is not accepted, so callers
    // have to test the result.
    return m_merpChooser ? m_merpChooser() : nullptr;
}

QWidget* KelvoAnalystUi_MainWindow::currentPage()
{
    return m_ui->stack->currentWidget();
}

void KelvoAnalystUi_MainWindow::initAfterLogin()
{
    m_returnHelper->clear();
    m_ui->btn_selselect->setProperty("para", -1);

    KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const bool visitor = KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR);
    const QString greeting
        = QStringLiteral("您好,") + (visitor ? QStringLiteral("游客") : (config ? config->userName : QString()));
    m_ui->btn_sysmenu->setText(greeting);
    m_ui->btn_sysmenu->setToolTip(greeting);

    const bool merpClassFirst = KelvoAnalyst_ConfigHelper::flagSet(F_USE_MERP_CLASS)
        && KelvoAnalyst_ConfigHelper::flagSet(F_SHOW_MERPCLASS_ATSTART);
    // The 0 reaches the trend page as its page index.
    execFunc(merpClassFirst ? FUNC_MERP_CLASS : FUNC_TREND, 0);

    // The message server and title button nodes are taken between loadDocument() and
    // releaseDocument(). Further code that reads nodes belongs between the two as well.
    if (config)
        config->loadDocument();
    // The class buttons come first: a configured button of the same
    // priority goes to their left.
    if (config && m_messagePage)
        m_messagePage->init(config->messageServerNode());
    if (KelvoAnalyst_ConfigHelper::flagSet(F_HAS_FORUM))
        IForumInterface::command(QStringLiteral("SetBlogSvrAddress"), 0);
    if (config) {
        m_titleBtnHelper->loadButtons(config->titleBtnsNode());
        config->releaseDocument();
    }

    updateUserMenu();
    // A visitor gets no trading panel. Without a plug-in nothing is done here, because
    // bindTradePlugin() has hidden the panel already.
    if (m_tradeHelper)
        m_ui->trade_container->setVisible(!visitor);
}

void KelvoAnalystUi_MainWindow::runLoginDialog(int autoLogin, const QString& message, LoginPage page)
{
    // No relogin from the tray while the dialog is open.
    const QList<QAction*> disabled = m_tray->disableActions({KelvoAnalystUi_TrayIco::ActRelogin});
    {
        // The inner block destroys the dialog before the tray actions are enabled again, so a
        // relogin chosen from the tray cannot meet the old dialog.
        KelvoAnalystUi_Login dialog(autoLogin != 0);
        dialog.setMessage(message);
        if (page == RegisterPage)
            dialog.showRegisterPage();
        dialog.exec();
    }
    m_tray->enableActions(disabled);
}

bool KelvoAnalystUi_MainWindow::isLoginDialogOpen()
{
    return KelvoAnalystUi_Login::instance() != nullptr;
}

void KelvoAnalystUi_MainWindow::closeUpdateDialog()
{
    // Rejecting ends the dialog's modal run; its helper then cleans up.
    if (KelvoAnalystUi_UpdateDlg* open = KelvoAnalystUi_UpdateDlg::instance()) {
        if (QDialog* dialog = open->dialog())
            dialog->reject();
    }
}

void KelvoAnalystUi_MainWindow::refreshQuoteMarkets()
{
    m_ui->trend->setMarketsInfo();
}

void KelvoAnalystUi_MainWindow::exitApplication()
{
    m_tray->slot_Exit(false);
}

QSet<int> KelvoAnalystUi_MainWindow::visibleChartMerps()
{
    // Every window's: a chart may stand in a window of its own.
    return KelvoAnalystLua_GraphWidget::merpsOnScreen();
}

bool KelvoAnalystUi_MainWindow::isQuotePageShown()
{
    return m_ui->stack->currentWidget() == m_ui->trend;
}

QStringList KelvoAnalystUi_MainWindow::messageClassNames() const
{
    QStringList names;
    if (m_messagePage) {
        for (const QSharedPointer<tClassSetting>& type : m_messagePage->classes())
            names.append(type->name);
    }
    return names;
}

void KelvoAnalystUi_MainWindow::slot_OnRegister()
{
    loginAgain(true);
}

void KelvoAnalystUi_MainWindow::slot_OnLogin()
{
    loginAgain(false);
}

void KelvoAnalystUi_MainWindow::slot_OnModPwd()
{
    // With a plug-in the command goes to it and no dialog opens here; slot_ProTradeCmd() takes its
    // notice of a changed password.
    if (ITradeInf* trade = tradeInterface()) {
        trade->sendCommand(CmdAccountPage, QVariantList());
        return;
    }
    KelvoAnalystUi_ModPwdDlg dialog(this);
    dialog.exec();
}

void KelvoAnalystUi_MainWindow::slot_OnChangeUser()
{
    loginAgain(false);
}

void KelvoAnalystUi_MainWindow::slot_OnTradePanel()
{
    // The number 1 makes this row show the panel even when it is open already; without a number
    // the function would toggle it.
    execFunc(FUNC_TRADE_PANEL, 1);
}

void KelvoAnalystUi_MainWindow::slot_OnForumPanel()
{
    execFunc(FUNC_FORUM_PANEL, 1);
}

// One slot serves all buttons of the bars; dynamic properties of the clicked one tell what to do.
// "right" names a window action, "func" a function code with "para" as its argument. A button with
// neither does nothing.
void KelvoAnalystUi_MainWindow::slot_BtnClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    bool isInt = false;
    // A property that is not set is an invalid QVariant: toInt() returns 0 for it but sets isInt
    // to false. Without that flag such a button would minimize the window like one whose "right"
    // is 0.
    const int right = button->property("right").toInt(&isInt);
    if (isInt) {
        switch (right) {
        case 0:
            showMinimized();
            break;
        case 1:
            toggleMaximized();
            break;
        case 2:
            m_tray->slot_Exit(true);
            break;
        default:
            break;
        }
    }
    const int func = button->property("func").toInt(&isInt);
    if (isInt)
        execFunc(func, button->property("para"));
}

void KelvoAnalystUi_MainWindow::slot_CreateTitleBtn(QPushButton** out, int priority)
{
    m_titleBtnHelper->insertButton(out, priority);
}

// For RespMessage the list holds the text, then optionally a pointer to the bool that takes the
// answer, then optionally the widget to show the box over. A missing or invalid second element
// makes it a plain message, otherwise it is a yes/no question.
void KelvoAnalystUi_MainWindow::slot_ProTradeCmd(int code, QVariant paras)
{
    // Anything but a QVariantList is ignored, so a single value has to come wrapped in a list.
    if (paras.userType() != QMetaType::QVariantList)
        return;
    const QVariantList list = paras.toList();
    // The next automatic login uses the account's new password.
    if (code == RespPasswordChanged && list.size() >= 2) {
        KelvoAnalystUi_Login::UserData::passwordChanged(list.at(0).toString(), list.at(1).toString());
        return;
    }
    if (code != RespMessage)
        return;
    if (list.isEmpty())
        return;
    const QString text = list.at(0).toString();
    // value(2) gives an invalid QVariant for a shorter list where at(2) would fail; the widget is
    // then null.
    QWidget* over = qobject_cast<QWidget*>(list.value(2).value<QObject*>());
    if (list.size() == 1 || !list.at(1).isValid()) {
        m_messageBoxHelper->showMessage(text, false, over);
        return;
    }
    // Only a pointer handed over as one is written through, on the thread
    // that waits for it.
    Q_ASSERT_X(QThread::currentThread() == thread(), "KelvoAnalystUi_MainWindow::slot_ProTradeCmd",
               "a question from another thread");
    const QVariant& pointer = list.at(1);
    // A second element that is valid but no void*, or a null pointer, still brings up the
    // question; its answer is then dropped.
    bool* answer = pointer.userType() == QMetaType::VoidStar ? static_cast<bool*>(pointer.value<void*>()) : nullptr;
    const bool accepted = m_messageBoxHelper->showMessage(text, true, over);
    if (answer)
        *answer = accepted;
}

void KelvoAnalystUi_MainWindow::slot_SetRaise()
{
    if (isLoginDialogOpen())
        return;
    bringToFront(this);
}

bool KelvoAnalystUi_MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->btn_max && event->type() == QEvent::Paint) {
        // Returning true after this keeps the button's own paintEvent from running, so nothing of
        // the usual button look is drawn.
        paintMaxButton();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void KelvoAnalystUi_MainWindow::closeEvent(QCloseEvent* event)
{
    // The window stays; the close button's question runs after the window
    // system's event.
    event->ignore();
    // The tray is the timer's context object: if it is destroyed before the timer fires, the call
    // is not made.
    QTimer::singleShot(0, m_tray, [this] { m_tray->slot_Exit(true); });
}

void KelvoAnalystUi_MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // Compared with the present state, so only a change of the maximized bit counts.
        // Minimizing a normal window and bringing it back enters neither branch below.
        const bool wasMaximized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized;
        if (isMaximized() && !wasMaximized) {
            // The place to restore to: the window's own once it was shown,
            // else a usable first one.
            if (isVisible())
                m_normalGeometry = geometry();
            else if (!m_normalGeometry.isValid())
                m_normalGeometry = firstNormalGeometry();
            // A window maximized before its first show gets its area once
            // it has a native window.
            if (isVisible())
                coverWorkArea();
            else
                QTimer::singleShot(0, this, &KelvoAnalystUi_MainWindow::coverWorkArea);
        } else if (!isMaximized() && wasMaximized && m_normalGeometry.isValid()) {
            // The place was saved on maximizing, or came from firstNormalGeometry() for a window
            // maximized before its first show.
            setGeometry(m_normalGeometry);
        }
        // The button's picture depends on the maximized state, so it is repainted with each state
        // change.
        m_ui->btn_max->update();
    }
    QMainWindow::changeEvent(event);
}

QRect KelvoAnalystUi_MainWindow::firstNormalGeometry() const
{
    // Two thirds of the work area, centred on it.
    const QScreen* here = screen();
    const QRect area = here ? here->availableGeometry() : QRect(0, 0, 1024, 768);
    // A work area of 1920 x 1040 at the origin gives 1280 x 693, centred at (320, 173); the
    // division drops the fraction. The fallback of 1024 x 768 gives 682 x 512. A larger minimum
    // size wins in either direction.
    QRect place(QPoint(0, 0), QSize(area.width() * 2 / 3, area.height() * 2 / 3).expandedTo(minimumSize()));
    place.moveCenter(area.center());
    return place;
}

void KelvoAnalystUi_MainWindow::coverWorkArea()
{
    // Also without a window manager the maximized window covers its
    // screen's work area and no more. Through the native window: a widget
    // geometry would drop the maximized state.
    QScreen* here = screen();
    // Null until the window has a native counterpart, which is why changeEvent() defers the call
    // for a hidden window. The state is tested again because the window may have been restored
    // before the timer fired.
    QWindow* native = windowHandle();
    if (isMaximized() && here && native)
        native->setGeometry(here->availableGeometry());
}

void KelvoAnalystUi_MainWindow::connectButtons()
{
    for (QWidget* area : {m_ui->title, m_ui->head, m_ui->left}) {
        // Finds only the buttons that exist now, at any depth; one added to a bar later needs its
        // own connection. A button found under two of the areas would be connected twice, and a
        // panel toggle would then undo itself.
        for (QPushButton* button : area->findChildren<QPushButton*>())
            connect(button, &QPushButton::clicked, this, &KelvoAnalystUi_MainWindow::slot_BtnClicked);
    }
}

void KelvoAnalystUi_MainWindow::createMessagePage()
{
    if (!KelvoAnalyst_ConfigHelper::flagSet(F_HAS_MESSAGESERVER))
        return;
    m_messagePage = new KelvoMessageForm(this);
    m_messagePage->setObjectName(QStringLiteral("messagepage"));
    // Connected before initAfterLogin() calls init() on the page, so that no request for a title
    // button is lost.
    connect(m_messagePage, &KelvoMessageForm::signal_CreateTitleBtn, this,
            &KelvoAnalystUi_MainWindow::slot_CreateTitleBtn);
    m_ui->stack->addWidget(m_messagePage);
    // Class n of the page is function 17 + n.
    m_funcs.add(FUNC_MESSAGE_BASE, FUNC_MESSAGE_LAST,
                KelvoAnalystUi_FuncTable::Entry{[this](int func, const QVariant&) {
                          // Asked on every call because init() runs only after a login, long after
                          // this registration. With three classes the offsets 0 to 2 have a page
                          // and 3 has none.
                          return func - FUNC_MESSAGE_BASE < m_messagePage->classes().size();
                      },
                      [this](int func, const QVariant&) {
                          m_messagePage->setPage(func - FUNC_MESSAGE_BASE);
                          m_ui->stack->setCurrentWidget(m_messagePage);
                      },
                      {}});
}

void KelvoAnalystUi_MainWindow::createInformationPage()
{
    // Returning here leaves m_webView null, and the page test of FUNC_INNER_WEB then refuses the
    // function.
    if (!KelvoAnalyst_ConfigHelper::flagSet(F_HAS_INNER_WEBURL))
        return;
    m_webView = new KelvoAnalystUi_WebView(this);
    m_webView->setObjectName(QStringLiteral("webview"));
    m_ui->stack->addWidget(m_webView);
    if (KelvoAnalyst_ConfigHelper::flagSet(F_INNER_WEBTOOLKIT_ONLYONESTEP)) {
        // With this policy the page follows no link itself; each click arrives as linkClicked and
        // the helper decides what becomes of it.
        m_webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        auto* helper = new KelvoAnalyst_WebviewHelper(m_webView);
        connect(m_webView, &QWebView::linkClicked, helper, &KelvoAnalyst_WebviewHelper::slot_LinkClicked);
    }
}

void KelvoAnalystUi_MainWindow::createMerpClassPage()
{
    if (!KelvoAnalyst_ConfigHelper::flagSet(F_USE_MERP_CLASS))
        return;
    auto* page = new KelvoAnalystUi_MerpClass(tradeInterface(), this);
    page->setObjectName(QStringLiteral("merpclass"));
    m_ui->stack->addWidget(page);
    // The code given, else the focused commodity's, else the first one's;
    // the int 0 sent after a login is the code "0".
    const auto showClass = [page](int, const QVariant& para) {
        QString code = para.toString();
        if (code.isEmpty()) {
            // Null when there is no commodity at all; the page then gets an empty code.
            const tMerp* merp = KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp();
            code = merp ? merp->code : QString();
        }
        page->setMerpCode(code);
    };
    // Replaces the entry without a page from registerFunctions(). execFunc() runs the second
    // callback before the third, so the page is on top before it gets its code.
    m_funcs.add(FUNC_MERP_CLASS,
                KelvoAnalystUi_FuncTable::Entry{
                    {}, [this, page](int, const QVariant&) { m_ui->stack->setCurrentWidget(page); }, showClass});
}

void KelvoAnalystUi_MainWindow::createQuickChooser()
{
    if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_QUICKCHOOSE))
        new KelvoAnalystUi_Choose::Agent(this);
    // Scripts choose through the modal form.
    setMerpChooser([]() -> tMerp* {
        // The form lives only for this call, and scripts get null when it is not accepted.
        KelvoAnalystUi_Choose chooser(false);
        return chooser.exec() == QDialog::Accepted ? chooser.selectedMerp() : nullptr;
    });
}

void KelvoAnalystUi_MainWindow::createUserMenu()
{
    auto action = [this](const QString& text, void (KelvoAnalystUi_MainWindow::*slot)()) {
        // The window owns the actions, since QMenu::addAction() takes no ownership of a QAction
        // handed to it.
        auto* made = new QAction(text, this);
        made->setStatusTip(text);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    m_actRegister = action(tr("注册"), &KelvoAnalystUi_MainWindow::slot_OnRegister);
    m_actLogin = action(tr("登录"), &KelvoAnalystUi_MainWindow::slot_OnLogin);
    m_actModPwd = action(tr("修改密码"), &KelvoAnalystUi_MainWindow::slot_OnModPwd);
    m_actChangeUser = action(tr("切换用户"), &KelvoAnalystUi_MainWindow::slot_OnChangeUser);
    m_actTradePanel = action(tr("交易面板"), &KelvoAnalystUi_MainWindow::slot_OnTradePanel);
    m_actForumPanel = action(tr("论坛面板"), &KelvoAnalystUi_MainWindow::slot_OnForumPanel);

    m_userMenu = new QMenu(m_ui->btn_sysmenu);
    m_userMenu->setCursor(Qt::PointingHandCursor);
    // Light text on the dark menu (about 8.5 : 1) and a blue row under the
    // pointer; "QMenu::item" takes the row states.
    m_userMenu->setStyleSheet(
        QStringLiteral("QMenu{background-color:rgb(57, 57, 57);font: 8pt \"微软雅黑\";color:rgb(220, 220, 220);"
                       "border-style:solid;border-width:1px;border-color:rgb(88, 88, 88);} "
                       "QMenu::separator{height:1px;background:rgb(88, 88, 88);margin-left:2px;margin-right:2px;} "
                       "QMenu::item{padding:4px 16px;background-color:transparent;} "
                       "QMenu::item:selected{background-color:rgb(14, 73, 140);color:rgb(255, 255, 255);}"));
    m_userMenu->addAction(m_actTradePanel);
    m_userMenu->addAction(m_actForumPanel);
    m_userMenu->addAction(m_actRegister);
    m_userMenu->addAction(m_actModPwd);
    m_userMenu->addSeparator();
    m_userMenu->addAction(m_actLogin);
    m_userMenu->addAction(m_actChangeUser);

    // setMenu() takes no ownership either; the menu was created as the button's child and goes
    // with it.
    m_ui->btn_sysmenu->setMenu(m_userMenu);
    m_ui->btn_sysmenu->setStyleSheet(QStringLiteral("QPushButton { border-image: url();} ") + tabs(9)
                                     + QStringLiteral("QPushButton:hover { border-image: url();} ") + tabs(9)
                                     + QStringLiteral("QPushButton:pressed { border-image: url();} ") + tabs(9)
                                     + QStringLiteral("QPushButton:disabled { border-image: url()}"));
    // These two rows stay hidden until updateUserMenu() decides on them after a login. The forum
    // row is settled here, as updateUserMenu() does not touch it.
    m_actRegister->setVisible(false);
    m_actTradePanel->setVisible(false);
    // The forum panel's own close button hides it; this row is the way back.
    m_actForumPanel->setVisible(m_forumHelper != nullptr);
}

void KelvoAnalystUi_MainWindow::updateUserMenu()
{
    // Every row is set for the user at hand, so a change between visitor and
    // user in either direction leaves no row of the other behind.
    const bool visitor = KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR);
    m_actRegister->setVisible(visitor && KelvoAnalyst_ConfigHelper::flagSet(F_USE_REGISTER));
    // This row and the one for changing the user exclude each other, and both lead to
    // loginAgain(false).
    m_actLogin->setVisible(visitor);
    m_actModPwd->setVisible(!visitor && KelvoAnalyst_ConfigHelper::flagSet(F_USE_MOD_PWD));
    m_actChangeUser->setVisible(!visitor);
    // The panel's own close button hides it; this row is the way back.
    m_actTradePanel->setVisible(!visitor && m_tradeHelper != nullptr);
}

void KelvoAnalystUi_MainWindow::paintMaxButton()
{
    QPushButton* button = m_ui->btn_max;
    const QPoint cursor = button->mapFromGlobal(QCursor::pos());
    // The pointer's position decides, not the button's state. In a button 30 wide, x runs from 0
    // to 29, so a pointer at 30 is outside.
    const bool hover = QRect(0, 0, button->width(), button->height()).contains(cursor);
    const QPixmap image(KelvoAnalystUi_FrameZones::maxButtonImage(hover, isMaximized()));
    // Qt lets a widget be painted only during its own paint event, so this may be called from
    // eventFilter() alone.
    QPainter painter(button);
    if (!image.isNull())
        painter.drawPixmap(button->rect(), image, image.rect());
}

void KelvoAnalystUi_MainWindow::loginAgain(bool registerPage)
{
    KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance();
    if (!dataManager)
        return;
    // Both dialogs run through the data manager, not through runLoginDialog() directly, so that
    // the manager's login state is the one tested afterwards.
    if (registerPage)
        dataManager->execRegisterDialog();
    else
        dataManager->execLoginDialog(0, QString());
    // The user gave up the dialog or the login failed: the window does not go on without a login
    // but leaves through the tray.
    if (!dataManager->loggedIn())
        m_tray->slot_Exit(false);
}

void KelvoAnalystUi_MainWindow::bindTradePlugin()
{
    if (KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED))
        m_tradeHelper = TradeHelper::bind(this, m_ui->trade_container);
    // Null in two cases, trading switched off in the configuration or a bind() without result.
    // Both take the same way below, so the flag, the panel and the indicator agree.
    if (m_tradeHelper) {
        m_ui->indicator_trade->attachLink(QStringLiteral("交易链接"), m_tradeHelper->root());
        return;
    }
    // Without a bound plug-in trading stays off for the run, so whatever
    // asks the configuration reads it as off.
    if (KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        config->setFlag(F_TRADING_ENABLED, false);
    m_ui->trade_container->hide();
    m_ui->indicator_trade->hide();
}

QUrl KelvoAnalystUi_MainWindow::innerWebAddress(const QVariant& para) const
{
    const QString text = para.toString();
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    // An empty or missing argument stands for the configured address. The page test and the show
    // callback both call this with the same argument, so the address tested is the one loaded.
    return QUrl(text.isEmpty() && config ? config->innerWebUrl : text);
}

void KelvoAnalystUi_MainWindow::registerFunctions()
{
    using Entry = KelvoAnalystUi_FuncTable::Entry;
    // An Entry lists its page test, its show and its action in this order. An empty page test lets
    // the function run unconditionally, which suits the charts page because the stack always has
    // it.
    const auto showCharts = [this](int, const QVariant&) { m_ui->stack->setCurrentWidget(m_ui->main); };
    m_funcs.add(FUNC_MORE_MERP, Entry{{}, showCharts, [this](int, const QVariant&) {
                                          const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
                                          // Without markets the charts page still comes to the
                                          // front, but its content is left alone.
                                          if (pool && !pool->markets().isEmpty())
                                              m_ui->main->setMoreMerpInfo(0);
                                      }});
    m_funcs.add(FUNC_MORE_PERIOD, Entry{{}, showCharts, [this](int, const QVariant& para) {
                                            m_ui->main->setMorePeriodInfo(para.toList());
                                        }});
    m_funcs.add(FUNC_KLINE,
                Entry{{}, showCharts, [this](int, const QVariant& para) {
                          // The third element, where there is one, is the period; a shorter list
                          // passes kKeepPeriod instead. The list itself is handed on whole in both
                          // cases.
                          const QVariantList list = para.toList();
                          m_ui->main->setOneGraphInfo(
                              list.size() >= 3 ? list.at(2).toInt() : KelvoAnalystLua_GraphWindow::kKeepPeriod, list);
                      }});
    m_funcs.add(FUNC_FENSHI, Entry{{}, showCharts, [this](int, const QVariant& para) {
                                       m_ui->main->setOneGraphInfo(BarPeriod::TimeSharing, para.toList());
                                   }});
    m_funcs.add(FUNC_TREND,
                Entry{{},
                      [this](int, const QVariant&) { m_ui->stack->setCurrentWidget(m_ui->trend); },
                      [this](int, const QVariant& para) {
                          // A button without a "para" property sends an invalid value: the trend
                          // page comes to the front and keeps the page it had.
                          if (para.isValid())
                              m_ui->trend->setCurrentPage(para.toInt());
                      }});
    // The information page exists only with an inner web address, and opens
    // web addresses alone.
    m_funcs.add(FUNC_INNER_WEB,
                Entry{[this](int, const QVariant& para) {
                          return m_webView && KelvoAnalystUi_WebPage::isWebUrl(innerWebAddress(para));
                      },
                      [this](int, const QVariant& para) {
                          m_ui->stack->setCurrentWidget(m_webView);
                          m_webView->load(innerWebAddress(para));
                      },
                      {}});
    // A number sets the state, 0 hides and anything else shows. An argument that is no number,
    // such as a missing one, toggles the panel.
    const auto showPanel = [this](int func, const QVariant& para) {
        QWidget* panel = func == FUNC_TRADE_PANEL ? m_ui->trade_container : m_ui->forum_container;
        bool isInt = false;
        const int show = para.toInt(&isInt);
        panel->setVisible(isInt ? show != 0 : panel->isHidden());
    };
    m_funcs.add(FUNC_TRADE_PANEL, Entry{{}, showPanel, {}});
    m_funcs.add(FUNC_FORUM_PANEL, Entry{{}, showPanel, {}});
    m_funcs.add(FUNC_UPDATE, Entry{{}, {}, [this](int, const QVariant&) { runUpdateCheck(); }});
    m_funcs.add(FUNC_OPEN_URL, Entry{{}, {}, [this](int, const QVariant& para) {
                                         const QUrl url(para.toString());
                                         // Checked before anything is opened. Only the scheme goes
                                         // to the log, as the address itself may carry private
                                         // parts.
                                         if (!KelvoPlatform_Launcher::isWebUrl(url)) {
                                             qCDebug(lcMainWindow)
                                                 << "KelvoAnalystUi_MainWindow::execFunc: not a web address, scheme"
                                                 << url.scheme();
                                             return;
                                         }
                                         KelvoPlatform_Launcher::openWebPage(
                                             url,
                                             ProgramMessageBox::later(KelvoPlatform_Launcher::notOpenedText(), this));
                                     }});
    m_funcs.add(FUNC_TRADE, Entry{{}, {}, [this](int, const QVariant&) { tradeCurrentMerp(CmdOpenTrade); }});
    m_funcs.add(FUNC_QUICK_TRADE, Entry{{}, {}, [this](int, const QVariant&) { tradeCurrentMerp(CmdQuickTrade); }});
    // The callback receives the function code, so one entry can serve all three codes and
    // runWebAction() tells them apart.
    const Entry webAction{{}, {}, [this](int func, const QVariant& para) { runWebAction(func, para.toString()); }};
    m_funcs.add(FUNC_SELFCONF_0, webAction);
    m_funcs.add(FUNC_SELFCONF_1, webAction);
    m_funcs.add(FUNC_SELFCONF_2, webAction);
    // Pages this build does not have: a page that is built registers its
    // codes over these.
    const Entry noPage{[](int, const QVariant&) { return false; }, {}, {}};
    m_funcs.add(FUNC_MERP_CLASS, noPage);
    m_funcs.add(FUNC_MESSAGE_BASE, FUNC_MESSAGE_LAST, noPage);
}

// Sends the plug-in a command for the focused commodity, or the first one when none has the focus.
// Only a market that does not trade is reported to the user; a missing plug-in is logged, and a
// missing commodity or data pool ends the call silently.
void KelvoAnalystUi_MainWindow::tradeCurrentMerp(int command)
{
    ITradeInf* trade = tradeInterface();
    if (!trade) {
        qCDebug(lcMainWindow) << "KelvoAnalystUi_MainWindow::execFunc: no trading plug-in";
        return;
    }
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const tMerp* merp = KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp();
    if (!merp || !pool)
        return;
    const tMarket* market = pool->marketOf(merp);
    // A commodity whose market is not found counts as not tradable.
    if (!market || !market->tradable) {
        m_messageBoxHelper->showMessage(QStringLiteral("该商品不能交易"), false);
        return;
    }
    trade->sendCommand(command, pool->tradeInfo(merp));
}

void KelvoAnalystUi_MainWindow::runWebAction(int func, const QString& text)
{
    SelfConfHelper* webActions = SelfConfHelper::instance();
    if (!webActions)
        return;
    // The last branch takes every other code. That holds while registerFunctions() sends only
    // three codes here; a fourth would end up in onFunc16().
    if (func == FUNC_SELFCONF_0)
        webActions->onFunc11(text);
    else if (func == FUNC_SELFCONF_1)
        webActions->onFunc12(text);
    else
        webActions->onFunc16(text);
}

void KelvoAnalystUi_MainWindow::runUpdateCheck()
{
    // The helper lives only for this call, so the dialog has to be finished when
    // showUpdateDialog() returns. closeUpdateDialog() can end it earlier by rejecting it.
    KelvoAnalyst_UpdateHelper helper;
    helper.showUpdateDialog(false);
}
