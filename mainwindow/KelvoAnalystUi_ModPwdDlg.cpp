/*
 * Runs a password change from input to answer. The OK slot trims and checks the three fields,
 * looks up the login link again and sends the request, keeping the new password in m_sentPassword.
 * The answer arrives through signal_ModPwdMsg, and slot_ModPwdMsg either passes the kept password
 * on for the next login and closes the dialog, or asks for the old password again. The mouse
 * handlers move the window, which has no system frame to drag.
 */
#include "KelvoAnalystUi_ModPwdDlg.h"

#include "GbkCodec.h"
#include "KelvoAnalystUi_Login_UserData.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "Md5.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

const int kMaxPasswordLength = 50;

QString buttonStyle(const char* normal, const char* hover, const char* pressed)
{
    return QStringLiteral("QPushButton{color:white;font:16px \"微软雅黑\";border-image:url(%1);}"
                          "QPushButton:hover{border-image:url(%2);}"
                          "QPushButton:pressed{border-image:url(%3);}")
        .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed));
}

KelvoAnalyst_LoginInterface* currentLoginLink()
{
    // Asked anew on each use, because the manager may hold no link or a different one by then.
    KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    return manager ? manager->loginLink() : nullptr;
}

bool isConnected(const KelvoAnalyst_LoginInterface* link)
{
    return link && link->isConnected();
}

} // namespace

KelvoAnalystUi_ModPwdDlg::KelvoAnalystUi_ModPwdDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    m_ui.setupUi(this);
    for (QLineEdit* edit : {m_ui.mLineEditOldPwd, m_ui.mLineEditNewPwd1, m_ui.mLineEditNewPwd2})
        edit->setEchoMode(QLineEdit::Password);
    // This replaces the flags handed to the base constructor, so the dialog is frameless whatever
    // the caller passed.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_ui.mCloseBtn->setStyleSheet(buttonStyle(":/res/sd_close_n.png", ":/res/sd_close_h.png", ":/res/sd_close_p.png"));
    m_ui.mButtonPwdOk->setStyleSheet(
        buttonStyle(":/res/btn_ok_def.png", ":/res/btn_ok_hover.png", ":/res/btn_ok_click.png"));
    m_ui.mButtonPwdCancel->setStyleSheet(
        buttonStyle(":/res/btn_cancel_def.png", ":/res/btn_cancel_hover.png", ":/res/btn_cancel_click.png"));
    m_ui.mCloseBtn->setToolTip(tr("关闭"));
    // The picture is the whole background: title, captions and input boxes.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/res/bk_modpwd.png"))));
    setPalette(colours);
    connect(m_ui.mButtonPwdCancel, &QPushButton::clicked, this, &KelvoAnalystUi_ModPwdDlg::slot_OnBtnCancelClicked);
    connect(m_ui.mButtonPwdOk, &QPushButton::clicked, this, &KelvoAnalystUi_ModPwdDlg::slot_OnBtnOkClicked);
    connect(m_ui.mCloseBtn, &QPushButton::clicked, this, &QWidget::close);

    KelvoAnalyst_LoginInterface* link = currentLoginLink();
    if (isConnected(link))
        connect(link, &KelvoAnalyst_LoginInterface::signal_ModPwdMsg, this, &KelvoAnalystUi_ModPwdDlg::slot_ModPwdMsg);
}

void KelvoAnalystUi_ModPwdDlg::slot_OnBtnCancelClicked()
{
    close();
}

void KelvoAnalystUi_ModPwdDlg::slot_OnBtnOkClicked()
{
    const QString oldPassword = m_ui.mLineEditOldPwd->text().trimmed();
    const QString newPassword = m_ui.mLineEditNewPwd1->text().trimmed();
    const QString again = m_ui.mLineEditNewPwd2->text().trimmed();
    // Two fields that are empty or hold only blanks pass this comparison and are caught by the
    // next check; the order decides which message the user sees.
    if (newPassword != again) {
        showBox(QStringLiteral("两次输入的新密码不一致"));
        m_ui.mLineEditNewPwd1->setFocus();
        return;
    }
    if (newPassword.isEmpty()) {
        showBox(QStringLiteral("新密码不能为空"));
        m_ui.mLineEditNewPwd1->setFocus();
        return;
    }
    // Sizes count UTF-16 units after trimming: 50 pass, 51 do not.
    if (oldPassword.size() > kMaxPasswordLength) {
        showBox(QStringLiteral("旧密码长度过长"));
        return;
    }
    if (newPassword.size() > kMaxPasswordLength) {
        showBox(QStringLiteral("新密码长度过长"));
        return;
    }
    KelvoAnalyst_LoginInterface* link = currentLoginLink();
    if (!isConnected(link)) {
        showBox(QStringLiteral("提交失败"));
        return;
    }
    // The old password in the form the login carries it.
    const QString oldWire = KelvoAnalyst_ConfigHelper::flagSet(F_USE_MD5_LOGIN)
        ? md5HexLower(GbkCodec::fromUnicode(oldPassword))
        : oldPassword;
    // Stored before the request goes out, so that the answer slot finds it however soon the reply
    // comes.
    m_sentPassword = newPassword;
    link->changePassword(oldWire, newPassword);
}

void KelvoAnalystUi_ModPwdDlg::slot_ModPwdMsg(int nRst)
{
    if (nRst == 0) {
        // The next automatic login or relogin uses the new password.
        const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
        KelvoAnalystUi_Login::UserData::passwordChanged(config ? config->userName : QString(), m_sentPassword);
        showBox(QStringLiteral("密码修改成功"));
        close();
    } else if (nRst == 3) {
        showBox(QStringLiteral("密码错误"));
        // The two new fields keep their text, so only the old password has to be typed again.
        m_ui.mLineEditOldPwd->clear();
        m_ui.mLineEditOldPwd->setFocus();
    }
}

void KelvoAnalystUi_ModPwdDlg::showBox(const QString& text)
{
    if (KelvoAnalystUi_MessageBoxHelper* boxes = KelvoAnalystUi_MessageBoxHelper::instance())
        boxes->showMessage(text, false, this);
}

void KelvoAnalystUi_ModPwdDlg::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    m_lastPosition = event->globalPos();
}

void KelvoAnalystUi_ModPwdDlg::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_lastPosition = QPoint();
}

void KelvoAnalystUi_ModPwdDlg::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() holds the whole set of buttons down at the moment, so left together with right
    // fails this test and the dialog stays put.
    if (!m_dragging || event->buttons() != Qt::LeftButton)
        return;
    // With the dialog at (100, 100), a pointer going from (250, 180) to (260, 175) moves it to
    // (110, 95); the last position then advances, so each event adds only its own step.
    move(pos() + event->globalPos() - m_lastPosition);
    m_lastPosition = event->globalPos();
}
