#include "KelvoAnalystUi_Login.h"

#include "BackgroundWork.h"
#include "GbkCodec.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperCenerShow.h"
#include "KelvoAnalystUi_HelperMover.h"
#include "KelvoAnalystUi_LoginAdvHelper.h"
#include "KelvoAnalystUi_LoginRegisterHelper.h"
#include "KelvoAnalystUi_Login_UserData.h"
#include "KelvoAnalystUi_LoginRegisterWire.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_DbgWidget.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoAnalyst_UpdateHelper.h"
#include "KelvoMessageForm.h"
#include "Md5.h"
#include "QProgressIndicator.h"
#include "Ui_KelvoAnalystUi_Login.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Typed anywhere in the dialog, it opens the hidden server settings.
const char kKeySequence[] = "bqdrtvmkplsnwxfgbqdrtvmkplsnwxfgbqdrtvmkp";
const int kCancelMs = 1500;
const int kDeleteLinkMs = 5;
const int kCountDownMs = 60000;
const int kPhoneDigits = 11;
const int kCaptchaDigits = 6;
// The check-code button's captions, its count-down at its widest.
const char* const kCheckSumCaptions[] = {"发送验证码", "正在获取验证码", "已发送,60", "获取验证码失败(重试)"};
const int kCaptionPadding = 16;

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

// One width for every caption of the check-code button, the longest shown
// whole: the row keeps still while the button counts down.
void fitCheckSumCaptions(QPushButton* button)
{
    button->ensurePolished();
    const QFontMetrics metrics(button->font());
    int widest = 0;
    for (const char* caption : kCheckSumCaptions)
        widest = qMax(widest, metrics.horizontalAdvance(QString::fromUtf8(caption)));
    button->setFixedWidth(widest + kCaptionPadding);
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
    , m_reading(new BackgroundWork(this))
    , m_ui(new Ui_KelvoAnalystUi_Login)
    , m_userData(new UserData(
          m_ui, this, [this] { passwordArrived(); }, [this] { slot_usernameEditEnd(); }))
{
    m_ui->setupUi(this);
    m_ui->pi->setColor(Qt::black);
    m_ui->stackedWidget->setCurrentWidget(m_ui->page0);
    m_registerHelper = new KelvoAnalystUi_LoginRegisterHelper(this);
    initUi();

    m_countDown.setFrameRange(0, 600);
    m_countDown.setEasingCurve(QEasingCurve::Linear);
    m_countDown.setUpdateInterval(5);
    m_countDown.setDuration(kCountDownMs);
    connect(&m_countDown, &QTimeLine::valueChanged, this, &KelvoAnalystUi_Login::slot_CheckSumCounterDown);
    connect(&m_countDown, &QTimeLine::finished, this, &KelvoAnalystUi_Login::slot_CheckSumCounterDown);
    connect(&m_countDown, &QTimeLine::finished, this, &KelvoAnalystUi_Login::slot_SetRegisterBtnState);

    if (sSingleProcessHandler) {
        connect(sSingleProcessHandler, &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted, this,
                &QWidget::showNormal);
    }
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/login.qss")));
    fitCheckSumCaptions(m_ui->CheckSumBtn);
    new KelvoAnalystUi_HelperCenerShow(this);
    new KelvoAnalystUi_HelperMover(this, -1);
    showAdvertisement();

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

    connect(m_registerHelper, &KelvoAnalystUi_LoginRegisterHelper::signal_CheckSumEnd, this,
            &KelvoAnalystUi_Login::slot_GetCheckSumEnd);
    connect(m_registerHelper, &KelvoAnalystUi_LoginRegisterHelper::signal_RegisterEnd, this,
            &KelvoAnalystUi_Login::slot_RegisterReqEnd);
    for (QLineEdit* edit : m_ui->page1->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &KelvoAnalystUi_Login::slot_SetRegisterBtnState);
    m_ui->RegisterPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,11}$")), m_ui->RegisterPhone));
    m_ui->RegisterCaptChar->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,6}$")), m_ui->RegisterCaptChar));

    // Return does what the keypad's Enter does; nothing else in the dialog
    // takes either key but the open list of user names.
    for (const char* key : {"Enter", "Return"}) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &KelvoAnalystUi_Login::slot_ShortcutEnter);
    }
    // The list keeps the edit focused and hands it the shortcut override.
    m_ui->UserNameEdit->installEventFilter(this);

    // The shown account's password comes from the keyring later, unless
    // it is known; the dialog works meanwhile.
    startAutomaticLogin();
}

void KelvoAnalystUi_Login::passwordArrived()
{
    const QString user = m_ui->UserNameEdit->text();
    // What was typed or chosen meanwhile stays, so do boxes the user
    // clicked, and a running login keeps the boxes it will record.
    if (user == m_accountShown && m_userData->isKnown(user)) {
        const bool boxes = m_userData->rememberGuessed && m_loginState == Idle;
        if (boxes && m_shownAtStart && m_ui->UserPwdEdit->text().isEmpty()) {
            // The account the dialog opens with may be another one now.
            m_userData->fillFields();
            m_accountShown = m_ui->UserNameEdit->text();
        } else {
            if (m_ui->UserPwdEdit->text().isEmpty())
                m_ui->UserPwdEdit->setText(m_userData->passwordOf(user));
            if (boxes)
                showBoxes(user);
        }
    }
    if (m_loginWaits && !m_userData->isAsked(m_loginWaitsFor)) {
        m_loginWaits = false;
        setLoggingIn(true);
        // The login goes for the account it was asked for, or not at all.
        if (m_ui->UserNameEdit->text() == m_loginWaitsFor)
            slot_LoginReq();
        return;
    }
    startAutomaticLogin();
}

void KelvoAnalystUi_Login::startAutomaticLogin()
{
    if (!m_autoLogin || m_userData->lookingUp())
        return;
    m_autoLogin = false;
    // Only the account the dialog opened with, untouched, with its
    // remembered password, on the sign-in page: one without its password
    // (no keyring), or one the user has begun to change or left for the
    // registration, waits for the user.
    const QString user = m_ui->UserNameEdit->text();
    const QString password = m_ui->UserPwdEdit->text();
    if (m_loginState == Idle && m_shownAtStart && m_ui->stackedWidget->currentWidget() == m_ui->page0
        && m_ui->chk_autologin->isChecked() && user == m_userData->autoLoginUser && !password.isEmpty()
        && password == m_userData->passwordOf(user))
        slot_LoginReq();
}

KelvoAnalystUi_Login::~KelvoAnalystUi_Login()
{
    // The children go after the members: an edit losing its focus then must
    // reach no slot here.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    disconnect(&m_countDown, nullptr, this, nullptr);
    m_ui->UserNameEdit->removeEventFilter(this);
    delete m_ui;
}

void KelvoAnalystUi_Login::initUi()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    connect(m_ui->BtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->UserLoginBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_LoginReq);
    connect(m_ui->VisitorUserLoginBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_VisitorLoginReq);
    connect(m_ui->chk_remember, &QCheckBox::clicked, this, &KelvoAnalystUi_Login::slot_CheckBoxChecked);
    connect(m_ui->chk_autologin, &QCheckBox::clicked, this, &KelvoAnalystUi_Login::slot_CheckBoxChecked);
    connect(m_ui->UserNameEdit, &QLineEdit::editingFinished, this, &KelvoAnalystUi_Login::slot_usernameEditEnd);
    // A password typed or put in belongs to the name shown then.
    connect(m_ui->UserPwdEdit, &QLineEdit::textChanged, this,
            [this] { m_accountShown = m_ui->UserNameEdit->text(); });
    connect(m_ui->SendRegisterBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_RegisterReq);
    connect(m_ui->CancelRegisterBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_RegisterPage);
    connect(m_ui->RegisterIdBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_RegisterPage);
    connect(m_ui->CheckSumBtn, &QPushButton::clicked, this, &KelvoAnalystUi_Login::slot_GetCheckSum);
    // Leaving the number's edit asks for a code at once.
    connect(m_ui->RegisterPhone, &QLineEdit::editingFinished, this, &KelvoAnalystUi_Login::slot_GetCheckSum);
    m_ui->lab_version->setText(QStringLiteral("V:") + (config() ? config()->version : QString()));
    m_ui->UserNameEdit->setPlaceholderText(QStringLiteral(" 用户名"));
    m_ui->UserPwdEdit->setPlaceholderText(QStringLiteral(" 请输入密码"));
    // Keys typed before the window system has made the dialog active go to
    // the name too, not to the dialog, where a Tab would only then focus it.
    m_ui->UserNameEdit->setFocus();
    m_userData->fillDialog();
    m_accountShown = m_ui->UserNameEdit->text();
}

void KelvoAnalystUi_Login::showAdvertisement()
{
    // The build's own image, else the style sheet's, until the centre's
    // cached one is read (away from the GUI thread: it comes from outside)
    // and takes its place.
    if (QFileInfo::exists(QStringLiteral(":/selfconf/adv.png")))
        m_ui->lab_img->setStyleSheet(KelvoAnalystUi_LoginAdvHelper::imageStyle(QStringLiteral(":/selfconf/adv.png")));
    auto cached = QSharedPointer<QImage>::create();
    m_reading->run([cached] { *cached = KelvoAnalystUi_LoginAdvHelper::readCached(); },
                   [this, cached] {
                       if (!cached->isNull())
                           showAdvertisementImage(*cached);
                   });
    auto* helper = new KelvoAnalystUi_LoginAdvHelper(KelvoAnalystUi_MainWindow::instance());
    helper->startFetch();
}

void KelvoAnalystUi_Login::showAdvertisementImage(const QImage& image)
{
    // Stretched over the place, as the build's border image is; its size
    // is the place's, so the dialog keeps its own.
    m_ui->lab_img->setStyleSheet(QStringLiteral("border-image:none"));
    m_ui->lab_img->setScaledContents(true);
    m_ui->lab_img->setPixmap(QPixmap::fromImage(image));
}

void KelvoAnalystUi_Login::setMessage(const QString& text)
{
    m_ui->lab_msg->setTextFormat(Qt::PlainText);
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
    if (m_loginWaits) {
        // 取消 while the password is read: no login.
        m_loginWaits = false;
        setLoggingIn(true);
        return;
    }
    // The account named logs in with its own password: a name the user has
    // not left yet, or one the completer put in, brings it first.
    slot_usernameEditEnd();
    const QString user = m_ui->UserNameEdit->text();
    if (m_ui->UserPwdEdit->text().isEmpty() && m_userData->isAsked(user)) {
        // Busy meanwhile, as during a login: the edits keep what it will
        // send, and 取消 ends the wait.
        m_loginWaits = true;
        m_loginWaitsFor = user;
        // It replaces an automatic login still to come; 取消 ends both.
        m_autoLogin = false;
        setLoggingIn(false);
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
    // Not while a login runs, nor while one waits for its password.
    if (m_loginState == LoggingIn || m_loginWaits)
        return;
    if (m_ui->stackedWidget->currentWidget() != m_ui->page0)
        return;
    // The list of names offered for the name typed goes with the key.
    if (const QCompleter* names = m_ui->UserNameEdit->completer())
        names->popup()->hide();
    slot_LoginReq();
}

bool KelvoAnalystUi_Login::namePicking() const
{
    const QCompleter* names = m_ui->UserNameEdit->completer();
    return names && names->popup()->isVisible() && names->popup()->currentIndex().isValid();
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
    m_userData->prepareLogin();
    setLoggingIn(false);
    m_loginState = LoggingIn;
    m_loginWaits = false;
    m_autoLogin = false;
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
        // The dialog's close leaves a queued quit, which ends this dialog's
        // loop too.
        KelvoAnalyst_UpdateHelper helper;
        helper.showUpdateDialog(true);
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
        finishLogin(ok, failureReason(*result, *configuration));
}

QString KelvoAnalystUi_Login::failureReason(const KelvoAnalyst_JsonParserLogin& result,
                                            const KelvoAnalyst_ConfigHelper& configuration)
{
    // A link that never had an answer brings no text of the server: say
    // which server it tried.
    if (result.status == -1 && result.message.isEmpty())
        return QStringLiteral("无法连接登录服务器 %1:%2").arg(configuration.loginIp).arg(configuration.loginPort);
    return result.message;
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
    m_userData->commitLogin(ok);
    if (ok) {
        accept();
        return;
    }
    // A failure after a cancel is told to nobody.
    const bool tell = m_loginState == LoggingIn;
    // At rest before the box: it waits for the user as long as it likes.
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
    if (tell) {
        QString text = QStringLiteral("登录失败");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        showBox(text);
    }
}

void KelvoAnalystUi_Login::setLoggingIn(bool enabled)
{
    const QList<QWidget*> kept{m_ui->BtnClose,      m_ui->UserLoginBtn, m_ui->content, m_ui->widget,
                               m_ui->stackedWidget, m_ui->page0,        m_ui->page1,   m_ui->CancelRegisterBtn};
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

void KelvoAnalystUi_Login::slot_CheckBoxChecked(bool checked)
{
    // The boxes set each other; setChecked emits no clicked, so only the
    // user's own clicks come here.
    if (sender() == m_ui->chk_autologin && checked)
        m_ui->chk_remember->setChecked(true);
    else if (sender() == m_ui->chk_remember && !checked)
        m_ui->chk_autologin->setChecked(false);
    // The user's choice, whatever the keyring holds.
    m_userData->rememberGuessed = false;
}

void KelvoAnalystUi_Login::slot_usernameEditEnd()
{
    // Leaving the name again, or a name the program put in with its
    // password, keeps the password shown.
    const QString user = m_ui->UserNameEdit->text();
    if (user == m_accountShown)
        return;
    m_accountShown = user;
    m_shownAtStart = false;
    showRemembered(user);
    m_userData->lookUp(user);
}

void KelvoAnalystUi_Login::showRemembered(const QString& user)
{
    m_ui->UserPwdEdit->setText(m_userData->passwordOf(user));
    showBoxes(user);
}

void KelvoAnalystUi_Login::showBoxes(const QString& user)
{
    m_userData->rememberGuessed = !m_userData->isKnown(user);
    // No name is no account: not the automatic one when there is none.
    if (!user.isEmpty() && user == m_userData->autoLoginUser) {
        m_ui->chk_remember->setChecked(true);
        m_ui->chk_autologin->setChecked(true);
        return;
    }
    m_ui->chk_autologin->setChecked(false);
    m_ui->chk_remember->setChecked(!m_userData->passwordOf(user).isEmpty());
}

void KelvoAnalystUi_Login::setAccount(const QString& user, const QString& password)
{
    m_ui->UserNameEdit->setText(user);
    m_ui->UserPwdEdit->setText(password);
    m_accountShown = user;
    m_shownAtStart = false;
    // The boxes are the former account's.
    m_userData->rememberGuessed = !m_userData->isKnown(user);
}

void KelvoAnalystUi_Login::showRegisterPage()
{
    m_ui->stackedWidget->setCurrentWidget(m_ui->page1);
    resetRegisterPage();
}

void KelvoAnalystUi_Login::resetRegisterPage()
{
    m_registerHelper->checksum.clear();
    m_ui->SendRegisterBtn->setEnabled(false);
    m_ui->CheckSumBtn->setEnabled(false);
    m_ui->CheckSumBtn->setText(QStringLiteral("发送验证码"));
    m_countDown.stop();
    for (QLineEdit* edit : m_ui->page1->findChildren<QLineEdit*>())
        edit->clear();
}

void KelvoAnalystUi_Login::slot_RegisterPage()
{
    if (tradingEnabled()) {
        if (ITradeInf* trade = tradeInterface())
            trade->sendCommand(CmdSimulantApply, QVariantList{QString()});
        return;
    }
    m_ui->stackedWidget->setCurrentWidget(sender() == m_ui->CancelRegisterBtn ? m_ui->page0 : m_ui->page1);
    resetRegisterPage();
}

void KelvoAnalystUi_Login::slot_GetCheckSum()
{
    if (m_ui->RegisterPhone->text().size() != kPhoneDigits || m_registerHelper->checkSumRequest
        || m_registerHelper->registerRequest)
        return;
    m_registerHelper->requestCheckSum(m_ui->RegisterPhone->text());
    m_ui->CheckSumBtn->setText(QStringLiteral("正在获取验证码"));
    slot_SetRegisterBtnState();
}

void KelvoAnalystUi_Login::slot_GetCheckSumEnd(int rst)
{
    if (rst != 0 || m_registerHelper->checksum.isEmpty()) {
        m_ui->CheckSumBtn->setText(QStringLiteral("获取验证码失败(重试)"));
        if (rst == 12) {
            showBox(QStringLiteral("手机号已注册"));
            m_ui->RegisterCaptChar->clear();
            m_ui->RegisterPhone->clear();
            m_ui->RegisterPassword->clear();
            m_ui->RegisterPasswordRepeat->clear();
            m_ui->CheckSumBtn->setText(QStringLiteral("发送验证码"));
        }
    } else {
        // Counts from its end back to 0: its value runs from 1 down to 0.
        m_countDown.setCurrentTime(m_countDown.duration());
        m_countDown.setDirection(QTimeLine::Backward);
        m_countDown.start();
        slot_CheckSumCounterDown();
    }
    slot_SetRegisterBtnState();
}

void KelvoAnalystUi_Login::slot_CheckSumCounterDown()
{
    if (m_countDown.state() == QTimeLine::Running) {
        const int seconds = int(m_countDown.currentValue() * m_countDown.duration() / 1000.0);
        m_ui->CheckSumBtn->setText(QStringLiteral("已发送,%1").arg(seconds));
    } else {
        m_ui->CheckSumBtn->setText(QStringLiteral("发送验证码"));
    }
}

void KelvoAnalystUi_Login::slot_SetRegisterBtnState()
{
    const bool phoneComplete = m_ui->RegisterPhone->text().size() == kPhoneDigits;
    const bool requesting = m_registerHelper->checkSumRequest || m_registerHelper->registerRequest;
    m_ui->SendRegisterBtn->setEnabled(!m_registerHelper->checksum.isEmpty()
                                      && !m_ui->RegisterPassword->text().isEmpty()
                                      && !m_ui->RegisterPasswordRepeat->text().isEmpty() && phoneComplete
                                      && m_ui->RegisterCaptChar->text().size() == kCaptchaDigits);
    m_ui->CheckSumBtn->setEnabled(phoneComplete && m_countDown.state() != QTimeLine::Running && !requesting);
}

void KelvoAnalystUi_Login::slot_RegisterReq()
{
    if (m_ui->RegisterPassword->text() != m_ui->RegisterPasswordRepeat->text()) {
        showBox(QStringLiteral("两次输入的密码不一致"));
        return;
    }
    if (!KelvoAnalystUi_LoginRegisterWire::captchaMatches(m_ui->RegisterCaptChar->text(),
                                                         m_registerHelper->checksum)) {
        showBox(QStringLiteral("输入验证码错误"));
        return;
    }
    // Sent before the page is disabled: the number's edit losing its focus
    // would otherwise ask for a new code and drop this one's checksum.
    m_registerHelper->requestRegister(m_ui->RegisterPhone->text(), m_ui->RegisterPassword->text(),
                                      m_registerHelper->checksum, m_ui->RegisterCaptChar->text());
    setLoggingIn(false);
}

void KelvoAnalystUi_Login::slot_RegisterReqEnd(bool ok)
{
    setLoggingIn(true);
    slot_SetRegisterBtnState();
    if (!ok) {
        showBox(QStringLiteral("注册失败"));
        return;
    }
    showBox(QStringLiteral("注册成功"));
    setAccount(m_ui->RegisterPhone->text(), m_ui->RegisterPassword->text());
    m_ui->stackedWidget->setCurrentWidget(m_ui->page0);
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
    setAccount(account.at(0).toString(), account.at(1).toString());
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
    KelvoAnalyst_DbgWidget settings;
    settings.exec();
}

bool KelvoAnalystUi_Login::eventFilter(QObject* watched, QEvent* event)
{
    // An accepted override sends the key past the dialog's shortcuts to the
    // list, which picks the highlighted name. With none highlighted the
    // name typed stands, and the key logs in.
    if (watched == m_ui->UserNameEdit && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && namePicking())
            event->accept();
    }
    return QDialog::eventFilter(watched, event);
}

void KelvoAnalystUi_Login::showBox(const QString& text)
{
    if (KelvoAnalystUi_MessageBoxHelper* boxes = KelvoAnalystUi_MessageBoxHelper::instance())
        boxes->showMessage(text, false, this);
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
