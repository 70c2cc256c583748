#pragma once

#include "KelvoTrade_WebForm.h"

class QComboBox;
class QLineEdit;
class QNetworkReply;
class QPushButton;

// The application for a new demo account: the applicant's particulars go
// in one GET to the centre's registration service (trade0 "registerUrl",
// flag 17); the new account's name and password come back, are shown and
// handed on through signal_simulate, and the window closes.
class QPeltClient_SimulantApplyWindow final : public KelvoTrade_WebForm
{
    Q_OBJECT

public:
    QPeltClient_SimulantApplyWindow();

signals:
    void signal_simulate(QString user, QString password);

private slots:
    void slot_cancelApply();
    void slot_startApply();
    void slot_replyFinished(QNetworkReply* reply);
    void slot_timeout();

private:
    void setupUi();

    QString m_requestBase;
    QLineEdit* m_userNameLineEdit = nullptr;
    QLineEdit* m_phoneLineEdit = nullptr;
    QComboBox* m_sexComboBox = nullptr;
    QComboBox* m_IDTypeComboBox = nullptr;
    QLineEdit* m_IDNOLineEdit = nullptr;
    QLineEdit* m_faxLineEdit = nullptr;
    QLineEdit* m_postalcodeLineEdit = nullptr;
    QLineEdit* m_addrLineEdit = nullptr;
    QLineEdit* m_mailLineEdit = nullptr;
    QPushButton* m_applyPushButton = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
};
