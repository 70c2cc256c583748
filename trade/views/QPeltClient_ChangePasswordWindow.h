#pragma once

#include "KelvoTrade_WebForm.h"

#include <QHash>

class QLineEdit;
class QNetworkReply;
class QPushButton;

// The password change of a demo account: the old password and the new one
// (typed twice) go as dashed MD5 digests in one GET to the centre's
// demo-account service (trade0 "SimulateModpwdUrl", flag 23), whose
// one-letter "result" is reported. Neither the window nor the session keeps
// a password.
class QPeltClient_ChangePasswordWindow final : public KelvoTrade_WebForm
{
    Q_OBJECT

public:
    QPeltClient_ChangePasswordWindow();

private slots:
    void slot_cancel();
    void slot_changePassword();
    void slot_replyFinished(QNetworkReply* reply);
    void slot_timeout();

private:
    void setupUi();
    void enableButtons(bool enabled);

    QString m_requestBase;
    // The new password of the request sent last.
    // The new password each request awaited sent.
    QHash<const QNetworkReply*, QString> m_sentPasswords;
    QLineEdit* m_olePasswordLineEdit = nullptr;
    QLineEdit* m_newPasswordLineEdit1 = nullptr;
    QLineEdit* m_newPasswordLineEdit = nullptr;
    QPushButton* m_changePasswordPushButton = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
};
