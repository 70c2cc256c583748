/*
 * Collects an applicant's details, sends them as one web query and hands the account that comes
 * back to whoever listens to signal_simulate. The constructor builds the widgets, fixes the first
 * part of the address and connects the base form's network signals. slot_startApply checks the
 * fields, sends through get() and disables the apply button. The request then ends in
 * slot_replyFinished, or passes slot_timeout when the reply is overdue, and both can enable the
 * button again. Only a reply that carries an account closes the form; after any other ending the
 * typed values remain for another try.
 */
#include "QPeltClient_SimulantApplyWindow.h"

#include "KelvoTrade_ImageButtonStyle.h"
#include "TradeNotSentText.h"
#include "TradeSettings.h"
#include "TradeWebAccess.h"
#include "TradeWebReplies.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Shared by the two combo boxes so that they look alike.
const QString kComboStyle = QStringLiteral(
    "QComboBox::drop-down{image: url(:/res/Trade/comBox_Normal.png); width: 18px;} "
    "\tQComboBox::drop-down:hover{image: url(:/res/Trade/comBox_Normal.png);}     "
    "QComboBox::drop-down:pressed{image: url(:/res/Trade/comBox_Press.png);}     "
    "QComboBox{border: 1px solid #aaaaaa;background: rgb(255, 255, 255); color: #555555; }");

} // namespace

QPeltClient_SimulantApplyWindow::QPeltClient_SimulantApplyWindow()
    : KelvoTrade_WebForm(TradeAction::DemoAccount)
{
    // Must come first: the styling and the connections below use widgets that exist only once
    // setupUi has run.
    setupUi();
    setAutoFillBackground(true);
    setWindowTitle(tr("注册账号"));
    frame();
    m_applyPushButton->setStyleSheet(imageButtonStyle(QStringLiteral(":/images/applayBtn_n.png"),
                                                      QStringLiteral(":/images/applayBtn_h.png"),
                                                      QStringLiteral(":/images/applayBtn_p.png")));
    m_cancelPushButton->setStyleSheet(imageButtonStyle(QStringLiteral(":/images/canncelappayBtn_n.png"),
                                                       QStringLiteral(":/images/canncelappayBtn_h.png"),
                                                       QStringLiteral(":/images/canncelappayBtn_p.png")));
    m_sexComboBox->setStyleSheet(kComboStyle);
    m_IDTypeComboBox->setStyleSheet(kComboStyle);
    // No "?" or "&" is added between the parts, so registerUrl has to end where a parameter may
    // begin. The closing "&" lets the query start directly with "subf=". The value is put together
    // once, so a later change of registerUrl does not reach a form already made.
    m_requestBase = registerUrl + QStringLiteral("flag=17&");
    connect(m_cancelPushButton, &QPushButton::clicked, this, &QPeltClient_SimulantApplyWindow::slot_cancelApply);
    connect(m_applyPushButton, &QPushButton::clicked, this, &QPeltClient_SimulantApplyWindow::slot_startApply);
    // The manager emits finished for failed replies as well as good ones, so slot_replyFinished
    // has to sort out the outcome itself.
    connect(manager(), &QNetworkAccessManager::finished, this, &QPeltClient_SimulantApplyWindow::slot_replyFinished);
    connect(this, &KelvoTrade_WebForm::replyOverdue, this, &QPeltClient_SimulantApplyWindow::slot_timeout);
}

void QPeltClient_SimulantApplyWindow::setupUi()
{
    setObjectName(QStringLiteral("QPeltClient_SimulantApplyWindow"));
    setWindowModality(Qt::ApplicationModal);
    resize(358, 418);
    setMaximumWidth(431);
    QGridLayout* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(15, 18, 15, 20);
    QVBoxLayout* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // Rows 2, 3, 4, 6, 7, 8 and 9 keep their labels at least 60 wide, rows
    // 3 and 4 at most 60.
    auto row = [&](int number, const QString& text, QWidget* field, const char* name) {
        // Made without a parent; the addLayout call at the end of the lambda gives it to
        // verticalLayout. The label and the field belong to the window.
        QHBoxLayout* line = new QHBoxLayout;
        QLabel* label = new QLabel(text, this);
        label->setAutoFillBackground(false);
        if (number != 1 && number != 5)
            label->setMinimumWidth(60);
        if (number == 3 || number == 4)
            label->setMaximumWidth(60);
        field->setObjectName(QLatin1String(name));
        field->setMinimumHeight(25);
        line->addWidget(label);
        line->addWidget(field);
        verticalLayout->addLayout(line);
    };
    // Created in the order of the rows below, because Qt's default tab order follows the order of
    // creation. A field inserted in the middle should be created in its place too.
    m_userNameLineEdit = new QLineEdit(this);
    m_phoneLineEdit = new QLineEdit(this);
    m_sexComboBox = new QComboBox(this);
    // The first entry is selected from the start, and the chosen text itself is sent as the value
    // of usex.
    m_sexComboBox->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_IDTypeComboBox = new QComboBox(this);
    // The text is compared again in slot_startApply to choose the certificate code, so it must be
    // the same in both places.
    m_IDTypeComboBox->addItem(QStringLiteral("身份证"));
    m_IDNOLineEdit = new QLineEdit(this);
    m_faxLineEdit = new QLineEdit(this);
    m_postalcodeLineEdit = new QLineEdit(this);
    m_addrLineEdit = new QLineEdit(this);
    m_mailLineEdit = new QLineEdit(this);
    row(1, QStringLiteral("姓    名："), m_userNameLineEdit, "m_userNameLineEdit");
    row(2, QStringLiteral("联系电话："), m_phoneLineEdit, "m_phoneLineEdit");
    row(3, QStringLiteral("性    别："), m_sexComboBox, "m_sexComboBox");
    row(4, QStringLiteral("证件类型："), m_IDTypeComboBox, "m_IDTypeComboBox");
    row(5, QStringLiteral("证件号码："), m_IDNOLineEdit, "m_IDNOLineEdit");
    row(6, QStringLiteral("传    真："), m_faxLineEdit, "m_faxLineEdit");
    row(7, QStringLiteral("邮    编："), m_postalcodeLineEdit, "m_postalcodeLineEdit");
    row(8, QStringLiteral("地    址："), m_addrLineEdit, "m_addrLineEdit");
    row(9, QStringLiteral("邮    箱："), m_mailLineEdit, "m_mailLineEdit");
    verticalLayout->addItem(new QSpacerItem(20, 25, QSizePolicy::Minimum, QSizePolicy::Fixed));

    QHBoxLayout* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_10"));
    m_applyPushButton = new QPushButton(this);
    m_applyPushButton->setObjectName(QStringLiteral("m_applyPushButton"));
    m_applyPushButton->setMinimumSize(148, 28);
    m_cancelPushButton = new QPushButton(this);
    m_cancelPushButton->setObjectName(QStringLiteral("m_cancelPushButton"));
    m_cancelPushButton->setMinimumSize(148, 28);
    // The three expanding spacers share the spare width equally, which keeps the two buttons
    // evenly spaced when the window is resized.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_applyPushButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_cancelPushButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(buttons);
    gridLayout->addLayout(verticalLayout, 0, 0);
}

void QPeltClient_SimulantApplyWindow::slot_cancelApply()
{
    close();
}

// Sends the form once every checked field has text. The first empty one stops it with a message
// and no request.
void QPeltClient_SimulantApplyWindow::slot_startApply()
{
    const QString name = m_userNameLineEdit->text();
    const QString phone = m_phoneLineEdit->text();
    const QString sex = m_sexComboBox->currentText();
    const QString idType = m_IDTypeComboBox->currentText();
    const QString idNumber = m_IDNOLineEdit->text();
    const QString fax = m_faxLineEdit->text();
    const QString postcode = m_postalcodeLineEdit->text();
    const QString address = m_addrLineEdit->text();
    const QString mail = m_mailLineEdit->text();
    // Taken as typed: a field of spaces counts as filled.
    for (const QString* field : {&name, &phone, &sex, &idNumber, &fax, &postcode, &address, &mail}) {
        // idType is not among the checked fields: it is not sent as text but turned into a code,
        // and a text that does not match still gives "0".
        if (field->isEmpty()) {
            tell(QStringLiteral("请正确填写新开模拟帐户的申请信息."));
            return;
        }
    }
    // Each value is percent-encoded, so a typed "&" or "=" stays inside its
    // own field.
    const QString certype = idType == QStringLiteral("身份证") ? QStringLiteral("10") : QStringLiteral("0");
    // certype goes in without encoding because it is one of two fixed digit strings, "10" or "0".
    // The other values are encoded one by one, before joining: a name typed as "A&B" becomes
    // uname=A%26B, while encoding the joined string would also change the separators.
    const QString query = QStringLiteral("subf=") + tradeQueryValue(CompanyName) + QStringLiteral("&uname=")
        + tradeQueryValue(name) + QStringLiteral("&umoblie=") + tradeQueryValue(phone) + QStringLiteral("&certype=")
        + certype + QStringLiteral("&cerid=") + tradeQueryValue(idNumber) + QStringLiteral("&usex=")
        + tradeQueryValue(sex) + QStringLiteral("&pstcd=") + tradeQueryValue(postcode) + QStringLiteral("&uemail=")
        + tradeQueryValue(mail) + QStringLiteral("&fax=") + tradeQueryValue(fax) + QStringLiteral("&uaddr=")
        + tradeQueryValue(address);
    // When get() returns false no reply will follow, so the user is told here and the button stays
    // enabled.
    if (!get(m_requestBase + query)) {
        tell(tradeNotSentText(TradeAction::DemoAccount));
        return;
    }
    // Disabled only after the request has started, since a reply or the timeout is needed to
    // enable it again. This keeps a second press from sending the same application twice while the
    // first is waiting.
    m_applyPushButton->setEnabled(false);
}

// Turns a finished reply into a message and, on success, into the signal with the new login.
void QPeltClient_SimulantApplyWindow::slot_replyFinished(QNetworkReply* reply)
{
    // finish() comes before everything else: the outcome, status and body used below come from it,
    // and isWaiting() is asked only after it has dealt with this reply.
    const Reply answer = finish(reply);
    // Follows isWaiting() instead of plainly enabling, so the button stays disabled if the form is
    // still waiting when this reply has been handled.
    m_applyPushButton->setEnabled(!isWaiting());
    // Kept apart from the failures below because the wording differs: here the user is told that
    // the application was not sent, there that it brought no result.
    if (answer.outcome == Reply::NotSent) {
        tell(tradeNotSentText(TradeAction::DemoAccount));
        return;
    }
    // An error status, a reply cut short and an answer without an account
    // alike: no account reached the user, the form stays filled for
    // another try.
    const SimulantAccountReply account = readSimulantAccount(answer.body);
    // Even a complete answer counts as a failure when its login name is empty or "未分配".
    if (answer.outcome != Reply::Answered || account.logname.isEmpty() || account.logname == QStringLiteral("未分配")) {
        // The status is passed on only for an error status: a 500 goes in as 500, while a reply
        // cut short or an answer without an account goes in as 0.
        tell(tradeWebNoResultText(TradeAction::DemoAccount, answer.outcome == Reply::ErrorStatus ? answer.status : 0));
        return;
    }
    // The two-argument arg() fills both places in one pass, so a login name that happens to
    // contain "%2" is not replaced by the password.
    tell(QStringLiteral("新开帐户\r\n用户名：%1\r\n密码：%2\r\n此帐户为模拟帐户请在登录界面选择模拟服务器登录")
             .arg(account.logname, account.logpwd));
    // Emitted after the user has been told and before the form closes, with the same name and
    // password as in the message.
    emit signal_simulate(account.logname, account.logpwd);
    close();
}

// Only gives the button back. The fields are not touched, so the same application can be sent
// again with one press.
void QPeltClient_SimulantApplyWindow::slot_timeout()
{
    m_applyPushButton->setEnabled(true);
}
