/*
 * Creates the password-change dialog's buttons and edit lines as children of the dialog at fixed
 * pixel positions, then links them into one tab chain.
 */
#include "Ui_KelvoAnalystUi_ModPwdDlg.h"

#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPushButton* button(QDialog* dialog, const char* name, const QString& text, const QRect& geometry)
{
    auto* made = new QPushButton(text, dialog);
    made->setObjectName(QLatin1String(name));
    made->setGeometry(geometry);
    made->setFixedSize(geometry.size());
    return made;
}

// Only the row differs between the edit lines: x 163 and width 220 put each one's right edge at
// 383.
QLineEdit* edit(QDialog* dialog, const char* name, int y)
{
    auto* made = new QLineEdit(dialog);
    made->setObjectName(QLatin1String(name));
    made->setGeometry(163, y, 220, 20);
    made->setFrame(false);
    return made;
}

} // namespace

void Ui_KelvoAnalystUi_ModPwdDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("KelvoAnalystUi_ModPwdDlg"));
    dialog->setFixedSize(421, 253);
    dialog->setWindowTitle(QStringLiteral("修改密码"));

    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(12);
    mButtonPwdOk = button(dialog, "mButtonPwdOk", QStringLiteral("确定"), QRect(70, 201, 137, 37));
    mButtonPwdOk->setFont(font);
    mButtonPwdCancel = button(dialog, "mButtonPwdCancel", QStringLiteral("取消"), QRect(220, 200, 137, 37));
    mButtonPwdCancel->setFont(font);
    // 400 + 21 = 421 sets the button flush with the dialog's right edge, so its x follows the
    // dialog's width.
    mCloseBtn = button(dialog, "mCloseBtn", QString(), QRect(400, 0, 21, 25));
    mLineEditOldPwd = edit(dialog, "mLineEditOldPwd", 60);
    mLineEditNewPwd1 = edit(dialog, "mLineEditNewPwd1", 105);
    mLineEditNewPwd2 = edit(dialog, "mLineEditNewPwd2", 150);

    // Each call puts its second widget right after its first, so the pairs must run in chain
    // order.
    QWidget::setTabOrder(mLineEditOldPwd, mLineEditNewPwd1);
    QWidget::setTabOrder(mLineEditNewPwd1, mLineEditNewPwd2);
    QWidget::setTabOrder(mLineEditNewPwd2, mButtonPwdOk);
    QWidget::setTabOrder(mButtonPwdOk, mButtonPwdCancel);
}
