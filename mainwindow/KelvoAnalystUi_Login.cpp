#include "KelvoAnalystUi_Login.h"

#include "GbkCodec.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperCenerShow.h"
#include "KelvoAnalystUi_HelperMover.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoAnalyst_UpdateHelper.h"
#include "KelvoMessageForm.h"
#include "Md5.h"
#include "QProgressIndicator.h"
#include "Ui_KelvoAnalystUi_Login.h"

#include <QCheckBox>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Typed anywhere in the dialog, it opens the hidden server settings.
const char kKeySequence[] = "bqdrtvmkplsnwxfgbqdrtvmkplsnwxfgbqdrtvmkp";
const int kCancelMs = 1500;
const int kDeleteLinkMs = 5;

KelvoAnalyst_ConfigHelper* config()
{
    return KelvoAnalyst_ConfigHelper::instance();
}

KelvoAnalyst_DataManager* dataManager()
{
    return KelvoAnalyst_DataManager::instance();
}

KelvoAnalystUi_MainWindow::TradeHelper* tradeHelper()
{
    return KelvoAnalystUi_MainWindow::TradeHelper::instance();
}

KelvoMessageForm* messagePage()
{
    const KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
    return window ? window->messagePage() : nullptr;
}

KelvoAnalyst_DataManagerUi* windows()
{
    KelvoAnalyst_DataManager* manager = dataManager();
    return manager ? manager->ui() : nullptr;
}

} // namespace

QString encodeLoginPassword(const QString& password)
{
    if (!KelvoAnalyst_ConfigHelper::flagSet(F_USE_MD5_LOGIN))
        return password;
    return md5HexLower(GbkCodec::fromUnicode(password));
}

KelvoAnalystUi_Login::KelvoAnalystUi_Login(bool autoLogin, QWidget* parent)
    : QDialog(parent)
    , m_autoLogin(autoLogin)
    , m_ui(new Ui_KelvoAnalystUi_Login)
{
    m_ui->setupUi(this);
    m_ui->pi->setColor(Qt::black);
    m_ui->stackedWidget->setCurrentWidget(m_ui->page0);
    initUi();

    if (sSingleProcessHandler) {
        connect(sSingleProcessHandler, &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted, this,
                &QWidget::showNormal);
    }
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/login.qss")));
    new KelvoAnalystUi_HelperCenerShow(this);
    new KelvoAnalystUi_HelperMover(this, -1);

    const bool registration = KelvoAnalyst_ConfigHelper::flagSet(F_USE_REGISTER);
    if (!registration)
        m_ui->RegisterIdBtn->hide();
    else if (KelvoAnalyst_ConfigHelper::flagSet(F_REGISTER_SIMULATE))
        m_ui->RegisterIdBtn->setText(QStringLiteral("注册模拟账号"));

    // Each dialog makes its own connections to the plug-in; they end with it.
    if (ITradeInf* trade = tradeInterface()) {
        connect(trade, &ITradeInf::signal_LoginResponse, this, &KelvoAnalystUi_Login::slot_TradeLoginEnd);
        connect(trade, &ITradeInf::signal_CmdResponse, this, &KelvoAnalystUi_Login::slot_ProTradeCmd);
    }
    if (KelvoAnalyst_ConfigHelper::flagSet(F_NO_GUEST)) {
        m_ui->VisitorUserLoginBtn->hide();
        if (!registration)
            m_ui->label_5->hide();
    }
    m_ui->ForgetPwdBtn->hide();
    const QString name = config() ? config()->name : QString();
    setWindowTitle(name);
    m_ui->lab_title->setText(name);

    auto* enter = new QShortcut(QKeySequence(QStringLiteral("Enter")), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &KelvoAnalystUi_Login::slot_ShortcutEnter);

    if (m_autoLogin && m_ui->chk_autologin->isChecked())
        slot_LoginReq();
}

KelvoAnalystUi_Login::~KelvoAnalystUi_Login()
{
    delete m_ui;
}

void KelvoAnalystUi_Login::initUi()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    connect(m_ui->BtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->UserLoginBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_LoginReq);
    connect(m_ui->VisitorUserLoginBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_VisitorLoginReq);
    m_ui->lab_version->setText(QStringLiteral("V:") + (config() ? config()->version : QString()));
    m_ui->UserNameEdit->setPlaceholderText(QStringLiteral(" 用户名"));
    m_ui->UserPwdEdit->setPlaceholderText(QStringLiteral(" 请输入密码"));
}

void KelvoAnalystUi_Login::setMessage(const QString& text)
{
    m_ui->lab_msg->setText(text);
}

bool KelvoAnalystUi_Login::checkInput()
{
    // Not trimmed: a blank is content.
    if (m_ui->UserNameEdit->text().isEmpty()) {
        showBox(QStringLiteral("用户名不能为空"));
        return false;
    }
    if (m_ui->UserPwdEdit->text().isEmpty()) {
        showBox(QStringLiteral("密码不能为空"));
        return false;
    }
    return true;
}

void KelvoAnalystUi_Login::slot_LoginReq()
{
    if (m_loginState == LoggingIn) {
        dropLoginLink();
        m_ui->UserLoginBtn->setText(QStringLiteral("正在取消登录..."));
        m_ui->UserLoginBtn->setEnabled(false);
        m_loginState = Cancelling;
        QTimer::singleShot(kCancelMs, this, &KelvoAnalystUi_Login::slot_CancelTimeout);
        return;
    }
    if (!checkInput())
        return;
    if (KelvoAnalyst_ConfigHelper* configuration = config()) {
        configuration->setFlag(F_VISITOR, false);
        // With trading the market data always comes through the visitor
        // account; the user's own account goes to the plug-in afterwards.
        if (tradingEnabled()) {
            startLogin(configuration->visitorUsername, configuration->visitorPassword);
            return;
        }
    }
    startLogin(m_ui->UserNameEdit->text(), m_ui->UserPwdEdit->text());
}

void KelvoAnalystUi_Login::slot_VisitorLoginReq()
{
    m_ui->chk_autologin->setChecked(false);
    m_ui->chk_remember->setChecked(false);
    KelvoAnalyst_ConfigHelper* configuration = config();
    if (!configuration)
        return;
    configuration->setFlag(F_VISITOR, true);
    startLogin(configuration->visitorUsername, configuration->visitorPassword);
}

void KelvoAnalystUi_Login::slot_CancelTimeout()
{
    if (m_loginState != Cancelling)
        return;
    setLoggingIn(true);
    m_ui->UserLoginBtn->setEnabled(true);
    m_loginState = Idle;
}

void KelvoAnalystUi_Login::slot_ShortcutEnter()
{
    if (m_loginState == LoggingIn)
        return;
    if (m_ui->stackedWidget->currentWidget() == m_ui->page0)
        slot_LoginReq();
}

void KelvoAnalystUi_Login::startLogin(const QString& user, const QString& password)
{
    dropLoginLink();
    KelvoAnalyst_DataManager* manager = dataManager();
    const KelvoAnalyst_ConfigHelper* configuration = config();
    if (!manager || !configuration)
        return;

    // The link stays in use while the user is logged in; the window owns it.
    QObject* owner = KelvoAnalystUi_MainWindow::instance();
    auto* link = new KelvoAnalyst_LoginInterface(owner ? owner : manager);
    if (KelvoAnalyst_DataManagerUi* ui = windows())
        ui->attachLink(QStringLiteral("indicator_login"), QStringLiteral("登录连接"), link);
    // What a dropped link had already queued is no answer to this attempt.
    const quint64 attempt = ++m_attempt;
    if (KelvoMessageForm* messages = messagePage()) {
        // The link emits in its own thread: queued into the page's.
        connect(link, SIGNAL(signal_NewMessage(QString)), messages, SLOT(slot_NeedNewFront(QString)));
        connect(link, SIGNAL(signal_UpdateItemData(QMap<QString, QVariant>)), messages,
                SLOT(slot_UpdateItemData(QMap<QString, QVariant>)));
        connect(link, SIGNAL(signal_DeleteItemData(QString, int)), messages,
                SLOT(slot_DeleteItemData(QString, int)));
    }
    connect(link, &KelvoAnalyst_LoginInterface::signal_LoginEnd, this,
            [this, attempt](QSharedPointer<KelvoAnalyst_JsonParserLogin> result) {
                if (attempt == m_attempt)
                    slot_LoginEnd(result);
            });
    link->setLoginRequest(user, encodeLoginPassword(password));
    // Named before the start, so that no end of its thread goes unseen.
    manager->setLoginLink(link);
    // The data manager drops a link the server ended when it sees the end
    // (connected first, so it sees it first); a dropped link goes.
    connect(link, &QThread::finished, link, [link] {
        const KelvoAnalyst_DataManager* current = KelvoAnalyst_DataManager::instance();
        if (!current || current->loginLink() != link)
            link->deleteLater();
    });
    link->start(configuration->loginIp, short(configuration->loginPort));

    manager->stopLinks();
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance())
        pool->rebuildLuaDataPool();
    setLoggingIn(false);
    m_loginState = LoggingIn;
    manager->clearLoggedIn();
}

void KelvoAnalystUi_Login::dropLoginLink()
{
    KelvoAnalyst_DataManager* manager = dataManager();
    if (KelvoAnalyst_LoginInterface* link = manager ? manager->loginLink() : nullptr) {
        disconnect(link, &KelvoAnalyst_LoginInterface::signal_LoginEnd, this, nullptr);
        link->disconnectLinkState();
        manager->setLoginLink(nullptr);
        link->stop();
        QTimer::singleShot(kDeleteLinkMs, link, &QObject::deleteLater);
    }
    ++m_attempt;
    clearTradeLogin();
    // The plug-in drops its trade link at the start of every attempt too.
    if (ITradeInf* trade = tradeInterface())
        trade->sendCommand(CmdCancelLogin, QVariant());
}

void KelvoAnalystUi_Login::slot_LoginEnd(QSharedPointer<KelvoAnalyst_JsonParserLogin> result)
{
    KelvoAnalyst_ConfigHelper* configuration = config();
    if (!result || !configuration)
        return;
    const bool visitor = configuration->testFlag(F_VISITOR);
    configuration->userId = result->UID;
    configuration->userName = visitor ? QString() : m_ui->UserNameEdit->text();
    configuration->password = visitor ? QString() : m_ui->UserPwdEdit->text();

    const bool ok = result->status == 0;
    // With trading a user (not a visitor) waits for the trade login; after a
    // forced update, for the quit it queued.
    const bool waitsForTrade = ok && tradingEnabled() && !visitor;
    if (ok && result->updateRequired) {
        KelvoAnalyst_UpdateHelper::runForcedUpdate();
    } else if (waitsForTrade) {
        ITradeInf* trade = tradeInterface();
        if (!trade || !tradeHelper()) {
            finishLogin(false, QString());
            return;
        }
        tradeHelper()->setPendingLogin(result);
        m_tradeLoginSent = true;
        trade->sendCommand(CmdLogin, QVariantList{m_ui->UserNameEdit->text(), m_ui->UserPwdEdit->text()});
    } else if (ok) {
        if (KelvoAnalyst_DataManager* manager = dataManager())
            manager->startLinks(*result);
    }
    if (!waitsForTrade)
        finishLogin(ok, result->message);
}

void KelvoAnalystUi_Login::slot_TradeLoginEnd(int code, QVariant para)
{
    // Only the answer to this dialog's waiting CmdLogin counts.
    if (!m_tradeLoginSent || m_loginState != LoggingIn)
        return;
    const QSharedPointer<KelvoAnalyst_JsonParserLogin> result = tradeHelper() ? tradeHelper()->pendingLogin() : nullptr;
    clearTradeLogin();
    if (code == 0 && result) {
        KelvoAnalyst_DataManager* manager = dataManager();
        if (manager)
            manager->startLinks(*result);
        KelvoMessageForm* messages = messagePage();
        if (manager && manager->loginLink() && messages && KelvoAnalyst_ConfigHelper::flagSet(F_POPUP_FIRSTMESSAGE))
            messages->checkNewFrontWhenLoginOk();
    } else if (ITradeInf* trade = tradeInterface()) {
        // The plug-in would otherwise keep trying with the refused account.
        trade->sendCommand(CmdCancelLogin, QVariant());
    }
    finishLogin(code == 0 && result, para.toString());
}

void KelvoAnalystUi_Login::finishLogin(bool ok, const QString& reason)
{
    if (ok) {
        accept();
        return;
    }
    if (m_loginState == LoggingIn) {
        QString text = QStringLiteral("登录失败");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        showBox(text);
    }
    setLoggingIn(true);
    m_ui->UserLoginBtn->setEnabled(true);
    m_loginState = Idle;
    clearTradeLogin();
    ++m_attempt;
    KelvoAnalyst_DataManager* manager = dataManager();
    if (KelvoAnalyst_LoginInterface* link = manager ? manager->loginLink() : nullptr) {
        manager->setLoginLink(nullptr);
        link->stop();
        link->deleteLater();
    }
}

void KelvoAnalystUi_Login::setLoggingIn(bool enabled)
{
    const QList<QWidget*> kept{m_ui->BtnClose, m_ui->UserLoginBtn,  m_ui->content,
                               m_ui->widget,   m_ui->stackedWidget, m_ui->page0};
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!kept.contains(child))
            child->setEnabled(enabled);
    }
    m_ui->UserLoginBtn->setText(enabled ? QStringLiteral("登录") : QStringLiteral("取消"));
    if (enabled)
        m_ui->pi->stopAnimation();
    else
        m_ui->pi->startAnimation();
}

void KelvoAnalystUi_Login::clearTradeLogin()
{
    // The pending result is released whatever ended the wait.
    if (m_tradeLoginSent && tradeHelper())
        tradeHelper()->setPendingLogin(QSharedPointer<KelvoAnalyst_JsonParserLogin>());
    m_tradeLoginSent = false;
}

void KelvoAnalystUi_Login::slot_ProTradeCmd(int code, QVariant para)
{
    if (code != RespSimulantAccount)
        return;
    const QVariantList account = para.toList();
    // A shorter list than the plug-in's two entries fills nothing.
    if (account.size() < 2)
        return;
    m_ui->UserNameEdit->setText(account.at(0).toString());
    m_ui->UserPwdEdit->setText(account.at(1).toString());
}

void KelvoAnalystUi_Login::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return;
    if (text.at(0) != QLatin1Char(kKeySequence[m_keySequencePos])) {
        m_keySequencePos = 0;
        return;
    }
    if (++m_keySequencePos < int(sizeof(kKeySequence) - 1))
        return;
    m_keySequencePos = 0;
    qDebug() << "KelvoAnalystUi_Login: the server-settings dialog is not part of this program";
}

void KelvoAnalystUi_Login::showBox(const QString& text)
{
    if (KelvoAnalystUi_MessageBoxHelper* boxes = KelvoAnalystUi_MessageBoxHelper::instance())
        boxes->showMessage(text, false);
}

ITradeInf* KelvoAnalystUi_Login::tradeInterface()
{
    KelvoAnalyst_DataManagerUi* ui = tradingEnabled() ? windows() : nullptr;
    return ui ? ui->tradeInterface() : nullptr;
}

bool KelvoAnalystUi_Login::tradingEnabled()
{
    return KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED);
}
