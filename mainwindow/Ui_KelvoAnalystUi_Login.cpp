/*
 * Builds the login dialog's widgets and layouts in code and stores a pointer to each in the
 * record. setupUi puts the title strip above the content; makeContent sets an image label beside a
 * stack and fills the stack from makeSignInPage and makeRegisterPage. Each widget is given a
 * parent when it is created, so it is deleted with the dialog, and an object name equal to its
 * field's name. No signal is connected here.
 */
#include "Ui_KelvoAnalystUi_Login.h"

#include "QProgressIndicator.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Returns the pointer with its own type, so a widget or layout can be created, named and assigned
// to its field in one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setMinimumHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

void Ui_KelvoAnalystUi_Login::setupUi(QDialog* dialog)
{
    // A name the caller has already set is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("KelvoAnalystUi_Login"));
    // The sizes below add up to this: 26 for the strip, 357 for the image and 1 + 1 for the
    // content's margins make 385. A change to one of them has to be carried into the others.
    dialog->resize(798, 385);
    dialog->setWindowTitle(QStringLiteral("voz登录"));

    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(makeTitleStrip(dialog));
    // The stretch gives the content the height beyond what the strip needs.
    verticalLayout->addWidget(makeContent(dialog), 1);
}

QWidget* Ui_KelvoAnalystUi_Login::makeTitleStrip(QWidget* parent)
{
    widget = named(new QWidget(parent), "widget");
    widget->setMinimumSize(798, 26);
    // Has the widget's background drawn by the style, so that a style sheet can set it.
    widget->setAttribute(Qt::WA_StyledBackground);
    horizontalLayout = named(new QHBoxLayout(widget), "horizontalLayout");
    horizontalLayout->setContentsMargins(6, 0, 0, 0);
    horizontalLayout->setSpacing(6);

    LogoImageLabel = named(new QLabel(widget), "LogoImageLabel");
    // Equal maximum and minimum sizes pin the label at 35 x 21, whatever picture it is given.
    LogoImageLabel->setMaximumSize(35, 21);
    LogoImageLabel->setMinimumSize(35, 21);
    lab_title = named(new QLabel(QStringLiteral("voz分析系统"), widget), "lab_title");
    lab_version = named(new QLabel(QStringLiteral("V:2.2.24"), widget), "lab_version");
    BtnClose = named(new QPushButton(widget), "BtnClose");
    BtnClose->setFixedSize(26, 26);
    // Keeps the close button out of the Tab order, so it does not take the keyboard from the
    // edits.
    BtnClose->setFocusPolicy(Qt::NoFocus);

    horizontalLayout->addWidget(LogoImageLabel);
    horizontalLayout->addWidget(lab_title);
    // The stretch pushes the version and the close button to the right edge.
    horizontalLayout->addStretch(1);
    horizontalLayout->addWidget(lab_version);
    horizontalLayout->addWidget(BtnClose);
    return widget;
}

QWidget* Ui_KelvoAnalystUi_Login::makeContent(QWidget* parent)
{
    content = named(new QWidget(parent), "content");
    content->setAttribute(Qt::WA_StyledBackground);
    horizontalLayout_2 = named(new QHBoxLayout(content), "horizontalLayout_2");
    horizontalLayout_2->setContentsMargins(1, 1, 1, 1);
    horizontalLayout_2->setSpacing(0);

    lab_img = named(new QLabel(content), "lab_img");
    // At the dialog's 798 pixels this leaves 798 - 2 - 437 = 359 for the stack, and 279 for a
    // page's widgets inside its 40-pixel side margins.
    lab_img->setMinimumSize(437, 357);
    stackedWidget = named(new QStackedWidget(content), "stackedWidget");
    // The order of the two calls sets the page numbers: sign-in is 0, registration is 1. The stack
    // starts on the page added first.
    stackedWidget->addWidget(makeSignInPage(stackedWidget));
    stackedWidget->addWidget(makeRegisterPage(stackedWidget));

    horizontalLayout_2->addWidget(lab_img);
    horizontalLayout_2->addWidget(stackedWidget, 1);
    return content;
}

QWidget* Ui_KelvoAnalystUi_Login::makeSignInPage(QWidget* parent)
{
    page0 = named(new QWidget(parent), "page0");
    page0->setAttribute(Qt::WA_StyledBackground);
    gridLayout = named(new QGridLayout(page0), "gridLayout");
    gridLayout->setContentsMargins(40, 24, 40, 16);
    gridLayout->setVerticalSpacing(10);

    label_4 = named(new QLabel(QStringLiteral("已有帐户登录"), page0), "label_4");
    UserNameEdit = named(new QLineEdit(page0), "UserNameEdit");
    UserNameEdit->setMinimumHeight(30);
    UserPwdEdit = named(new QLineEdit(page0), "UserPwdEdit");
    UserPwdEdit->setMinimumHeight(30);
    UserPwdEdit->setEchoMode(QLineEdit::Password);
    chk_remember = named(new QCheckBox(QStringLiteral("记住密码"), page0), "chk_remember");
    chk_autologin = named(new QCheckBox(QStringLiteral("自动连接"), page0), "chk_autologin");
    ForgetPwdBtn = named(new QPushButton(QStringLiteral("忘记密码"), page0), "ForgetPwdBtn");
    ForgetPwdBtn->setFlat(true);
    UserLoginBtn = makeButton(page0, "UserLoginBtn", QStringLiteral("登录"));
    lab_msg = named(new QLabel(page0), "lab_msg");
    // Wrapping lets a long message grow downwards instead of widening the page.
    lab_msg->setWordWrap(true);
    pi = named(new QProgressIndicator(page0), "pi");
    pi->setFixedSize(24, 24);
    label_5 = named(new QLabel(QStringLiteral("没有帐户你也可以"), page0), "label_5");
    VisitorUserLoginBtn = makeButton(page0, "VisitorUserLoginBtn", QStringLiteral("游客登录"));
    RegisterIdBtn = makeButton(page0, "RegisterIdBtn", QStringLiteral("注册"));

    gridLayout->addWidget(label_4, 0, 0, 1, 3);
    gridLayout->addWidget(UserNameEdit, 1, 0, 1, 3);
    gridLayout->addWidget(UserPwdEdit, 2, 0, 1, 3);
    // This row sets the three columns of the grid; the other rows span them.
    gridLayout->addWidget(chk_remember, 3, 0);
    gridLayout->addWidget(chk_autologin, 3, 1);
    gridLayout->addWidget(ForgetPwdBtn, 3, 2);
    gridLayout->addWidget(UserLoginBtn, 4, 0, 1, 2);
    // The login button spans two columns, which leaves the third for the indicator beside it.
    gridLayout->addWidget(pi, 4, 2, Qt::AlignCenter);
    gridLayout->addWidget(lab_msg, 5, 0, 1, 3);
    gridLayout->addWidget(label_5, 6, 0, 1, 3);
    gridLayout->addWidget(VisitorUserLoginBtn, 7, 0);
    gridLayout->addWidget(RegisterIdBtn, 7, 1, 1, 2);
    // The message row takes the spare height, so the visitor and register buttons stay at the
    // bottom whether or not a message is shown.
    gridLayout->setRowStretch(5, 1);
    return page0;
}

QWidget* Ui_KelvoAnalystUi_Login::makeRegisterPage(QWidget* parent)
{
    page1 = named(new QWidget(parent), "page1");
    page1->setAttribute(Qt::WA_StyledBackground);
    gridLayout_2 = named(new QGridLayout(page1), "gridLayout_2");
    // The same margins and spacing as on the sign-in page, so the content does not jump when the
    // page changes.
    gridLayout_2->setContentsMargins(40, 24, 40, 16);
    gridLayout_2->setVerticalSpacing(10);

    label = named(new QLabel(QStringLiteral("注册新用户"), page1), "label");
    // Uses page1 as the parent, so the field has to be set before the first call.
    auto edit = [this](const char* name, const QString& placeholder, int maxLength, bool password) {
        auto* line = named(new QLineEdit(page1), name);
        line->setMinimumHeight(30);
        line->setPlaceholderText(placeholder);
        // Longer input is cut off at the limit without a message.
        line->setMaxLength(maxLength);
        if (password)
            line->setEchoMode(QLineEdit::Password);
        return line;
    };
    RegisterPhone = edit("RegisterPhone", QStringLiteral("请输入您的手机号码"), 11, false);
    // Both password edits need the same limit; with a shorter one on the second, a long password
    // could not be repeated.
    RegisterPassword = edit("RegisterPassword", QStringLiteral("请设置您的登录密码"), 64, true);
    RegisterPasswordRepeat = edit("RegisterPasswordRepeat", QStringLiteral("请重新输入您的登录密码"), 64, true);
    RegisterCaptChar = edit("RegisterCaptChar", QStringLiteral("请输入验证码"), 6, false);
    CheckSumBtn = makeButton(page1, "CheckSumBtn", QStringLiteral("发送验证码"));
    SendRegisterBtn = makeButton(page1, "SendRegisterBtn", QStringLiteral("提交注册"));
    CancelRegisterBtn = makeButton(page1, "CancelRegisterBtn", QStringLiteral("已有账户"));

    gridLayout_2->addWidget(label, 0, 0, 1, 2);
    gridLayout_2->addWidget(RegisterPhone, 1, 0, 1, 2);
    gridLayout_2->addWidget(RegisterPassword, 2, 0, 1, 2);
    gridLayout_2->addWidget(RegisterPasswordRepeat, 3, 0, 1, 2);
    gridLayout_2->addWidget(RegisterCaptChar, 4, 0);
    gridLayout_2->addWidget(CheckSumBtn, 4, 1);
    gridLayout_2->addWidget(SendRegisterBtn, 5, 0);
    gridLayout_2->addWidget(CancelRegisterBtn, 5, 1);
    // Row 6 holds no widget; its stretch takes the spare height and keeps the rows above together
    // at the top.
    gridLayout_2->setRowStretch(6, 1);
    return page1;
}
