/*
 * Sends a password change as a web request and turns the server's short answer into a message.
 * slot_changePassword compares the new entries, sends the request and notes the new password under
 * its reply; slot_replyFinished takes that note back, sorts the outcome and tells the user. The
 * buttons are disabled while a request is awaited and come back with its answer or through
 * slot_timeout. Because an old reply may finish after a newer request went out, the password is
 * looked up by reply and not read from the fields.
 */
#include "QPeltClient_ChangePasswordWindow.h"

#include "KelvoTrade_ImageButtonStyle.h"
#include "Md5.h"
#include "QKelvoTrade.h"
#include "TradeNotSentText.h"
#include "TradeSettings.h"
#include "TradeWebAccess.h"
#include "TradeWebReplies.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

QPeltClient_ChangePasswordWindow::QPeltClient_ChangePasswordWindow()
    : KelvoTrade_WebForm(TradeAction::Password)
{
    // Has to come first: it creates the buttons that the connects and style sheets below use.
    setupUi();
    frame();
    setWindowTitle(QStringLiteral("修改密码"));
    m_requestBase = SimulateModpwdUrl;
    connect(m_changePasswordPushButton, &QPushButton::clicked, this,
            &QPeltClient_ChangePasswordWindow::slot_changePassword);
    connect(m_cancelPushButton, &QPushButton::clicked, this, &QPeltClient_ChangePasswordWindow::slot_cancel);
    m_changePasswordPushButton->setStyleSheet(imageButtonStyle(QStringLiteral(":/res/btn_ok_def.png"),
                                                               QStringLiteral(":/res/btn_ok_hover.png"),
                                                               QStringLiteral(":/res/btn_ok_click.png")));
    m_cancelPushButton->setStyleSheet(imageButtonStyle(QStringLiteral(":/res/btn_cancel_def.png"),
                                                       QStringLiteral(":/res/btn_cancel_hover.png"),
                                                       QStringLiteral(":/res/btn_cancel_click.png")));
    // The manager's signal reports the end of any request made through it, so the slot has to cope
    // with a reply other than the one awaited.
    connect(manager(), &QNetworkAccessManager::finished, this,
            &QPeltClient_ChangePasswordWindow::slot_replyFinished);
    connect(this, &KelvoTrade_WebForm::replyOverdue, this, &QPeltClient_ChangePasswordWindow::slot_timeout);
}

void QPeltClient_ChangePasswordWindow::setupUi()
{
    setObjectName(QStringLiteral("QPeltClient_ChangePasswordWindow"));
    // Set before the window is shown, because Qt applies a modality change to a visible window
    // only after it is hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    resize(339, 222);
    QVBoxLayout* verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    // Changes the top margin to 18 and passes the other three back as they were.
    verticalLayout_3->setContentsMargins(verticalLayout_3->contentsMargins().left(), 18,
                                         verticalLayout_3->contentsMargins().right(),
                                         verticalLayout_3->contentsMargins().bottom());
    QVBoxLayout* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    QVBoxLayout* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // Builds one labelled password line. field is a reference to the member pointer, so each call
    // below fills the member itself.
    auto row = [&](const char* labelName, const QString& text, QLineEdit*& field, const char* name) {
        QHBoxLayout* line = new QHBoxLayout;
        QLabel* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        field->setEchoMode(QLineEdit::Password);
        field->setMinimumSize(150, 23);
        line->addWidget(label);
        line->addWidget(field);
        verticalLayout->addLayout(line);
    };
    row("label", QStringLiteral("原密码:"), m_olePasswordLineEdit, "m_olePasswordLineEdit");
    row("label_2", QStringLiteral("新密码:"), m_newPasswordLineEdit1, "m_newPasswordLineEdit1");
    row("label_3", QStringLiteral("新密码:"), m_newPasswordLineEdit, "m_newPasswordLineEdit");
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    QHBoxLayout* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttons->setSpacing(20);
    m_changePasswordPushButton = new QPushButton(QStringLiteral("确定"), this);
    m_changePasswordPushButton->setObjectName(QStringLiteral("m_changePasswordPushButton"));
    m_cancelPushButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelPushButton->setObjectName(QStringLiteral("m_cancelPushButton"));
    buttons->addWidget(m_changePasswordPushButton);
    buttons->addWidget(m_cancelPushButton);
    verticalLayout->addLayout(buttons);

    // Spacers centre the column both ways.
    QHBoxLayout* centred = new QHBoxLayout;
    centred->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    centred->addLayout(verticalLayout);
    centred->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->addLayout(centred);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_3->addLayout(verticalLayout_2);
}

// The line edits are not covered: the user can go on typing while a request is out, so their text
// may come to differ from what was sent.
void QPeltClient_ChangePasswordWindow::enableButtons(bool enabled)
{
    m_changePasswordPushButton->setEnabled(enabled);
    m_cancelPushButton->setEnabled(enabled);
}

void QPeltClient_ChangePasswordWindow::slot_cancel()
{
    close();
}

// The new entries are compared before the empty check, so "abc" with an empty second entry is told
// as a mismatch, and two empty entries as empty. The old password is not checked here; a wrong one
// comes back from the server as B.
void QPeltClient_ChangePasswordWindow::slot_changePassword()
{
    const QString oldPassword = m_olePasswordLineEdit->text();
    const QString newPassword1 = m_newPasswordLineEdit1->text();
    const QString newPassword = m_newPasswordLineEdit->text();
    if (newPassword1 != newPassword) {
        tell(QStringLiteral("修改密码\r\n 两次输入新密码不一样."));
        return;
    }
    if (newPassword.isEmpty()) {
        tell(QStringLiteral("修改密码\r\n 密码不能为空."));
        return;
    }
    QKelvoTrade* session = QKelvoTrade::instance();
    const QString user = session ? session->userName() : QString();
    // The fields are appended directly, so m_requestBase must already end where a query can begin.
    // Both passwords go out as md5HexDashed text, not as typed.
    const QNetworkReply* sent
        = get(m_requestBase + QStringLiteral("flag=23&logname=") + tradeQueryValue(user) + QStringLiteral("&oldpwd=")
              + tradeQueryValue(md5HexDashed(oldPassword)) + QStringLiteral("&newpwd=")
              + tradeQueryValue(md5HexDashed(newPassword)));
    if (!sent) {
        tell(tradeNotSentText(TradeAction::Password));
        return;
    }
    // Keeps the new password as typed, because passwordChanged is given that form while the
    // request carries its digest.
    m_sentPasswords.insert(sent, newPassword);
    enableButtons(false);
}

// The noted password is taken out before the outcome is looked at, so failed requests leave no
// entry behind either.
void QPeltClient_ChangePasswordWindow::slot_replyFinished(QNetworkReply* reply)
{
    // A request sent before the one awaited may answer late: its answer
    // is its own, and the one awaited still waits.
    const QString sentPassword = m_sentPasswords.take(reply);
    const Reply answer = finish(reply);
    // Asked after finish(reply), so it reflects what is still awaited. If request 1 runs overdue,
    // request 2 is sent and then reply 1 arrives, the buttons stay disabled for request 2.
    enableButtons(!isWaiting());
    if (answer.outcome == Reply::NotSent) {
        tell(tradeNotSentText(TradeAction::Password));
        return;
    }
    // The request went out and no result came back: the change may or may
    // not have been made.
    if (answer.outcome != Reply::Answered) {
        // The status is passed on for ErrorStatus; other outcomes pass 0 in its place.
        tell(tradeWebNoResultText(TradeAction::Password, answer.outcome == Reply::ErrorStatus ? answer.status : 0));
        return;
    }
    // T alone closes the form. After A, B or an unknown answer it stays open, so the entries can
    // be changed and sent again.
    const QString result = readPasswordChangeResult(answer.body);
    if (result == QLatin1String("A")) {
        tell(QStringLiteral("非法操作"));
    } else if (result == QLatin1String("B")) {
        tell(QStringLiteral("修改密码\r\n原始密码输入错误"));
    } else if (result == QLatin1String("T")) {
        // The host's remembered password follows.
        if (QKelvoTrade* session = QKelvoTrade::instance())
            session->passwordChanged(sentPassword);
        tell(QStringLiteral("密码修改完成"));
        close();
    } else {
        // An answer without a result the form knows is the server's error:
        // the change may or may not have been made.
        tell(tradeWebNoResultText(TradeAction::Password, answer.status));
    }
}

// Gives the buttons back but leaves m_sentPasswords alone: should the overdue reply still finish
// with T, its own password is found.
void QPeltClient_ChangePasswordWindow::slot_timeout()
{
    enableButtons(true);
}
