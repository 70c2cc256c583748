#pragma once

class QCheckBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressIndicator;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The login dialog's widget tree, 798 x 385: a title strip, below it the
// advertisement image and a stack whose sign-in page holds the edits and
// buttons and a registration page. ":/res/login.qss" and the dialog address the widgets by object
// name, so every name here is fixed. The dialog owns the widgets, the record
// only points at them.
class Ui_KelvoAnalystUi_Login
{
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* LogoImageLabel = nullptr;
    QLabel* lab_title = nullptr;
    QLabel* lab_version = nullptr;
    QPushButton* BtnClose = nullptr;

    QWidget* content = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lab_img = nullptr;
    QStackedWidget* stackedWidget = nullptr;

    QWidget* page0 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* UserNameEdit = nullptr;
    QLineEdit* UserPwdEdit = nullptr;
    QCheckBox* chk_remember = nullptr;
    QCheckBox* chk_autologin = nullptr;
    QPushButton* ForgetPwdBtn = nullptr;
    QPushButton* UserLoginBtn = nullptr;
    QLabel* lab_msg = nullptr;
    QProgressIndicator* pi = nullptr;
    QLabel* label_5 = nullptr;
    QPushButton* VisitorUserLoginBtn = nullptr;
    QPushButton* RegisterIdBtn = nullptr;

    QWidget* page1 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLineEdit* RegisterPhone = nullptr;
    QLineEdit* RegisterPassword = nullptr;
    QLineEdit* RegisterPasswordRepeat = nullptr;
    QLineEdit* RegisterCaptChar = nullptr;
    QPushButton* CheckSumBtn = nullptr;
    QPushButton* SendRegisterBtn = nullptr;
    QPushButton* CancelRegisterBtn = nullptr;

private:
    QWidget* makeTitleStrip(QWidget* parent);
    QWidget* makeContent(QWidget* parent);
    QWidget* makeSignInPage(QWidget* parent);
    QWidget* makeRegisterPage(QWidget* parent);
};
