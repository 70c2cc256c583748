#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class Tovi_TcpRequest;

// Speaks to the registration server for the login dialog's registration
// page: one one-line request to the login host's registration port per
// question, at most one of each kind at a time. The dialog reads the
// members directly; the two are one unit. GUI thread only.
class KelvoAnalystUi_LoginRegisterHelper : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_LoginRegisterHelper(QObject* parent = nullptr);
    ~KelvoAnalystUi_LoginRegisterHelper() override;

    // cmd 202; nothing while a check-code request runs.
    void requestCheckSum(const QString& phone);
    // cmd 201; nothing while a registration request runs.
    void requestRegister(const QString& phone, const QString& password, const QString& checksum,
                         const QString& captcha);

    // The running requests; null when none. The objects stay children of the
    // helper after their answer.
    Tovi_TcpRequest* checkSumRequest = nullptr;
    Tovi_TcpRequest* registerRequest = nullptr;
    // The checksum of the last successful check-code reply; empty when none.
    QString checksum;

signals:
    // -1 when no usable reply came, else the reply's "rst".
    void signal_CheckSumEnd(int rst);
    void signal_RegisterEnd(bool ok);

private slots:
    void slot_CheckSumEnd(QSharedPointer<QString> reply);
    void slot_RegisterEnd(QSharedPointer<QString> reply);

private:
    using ResultSlot = void (KelvoAnalystUi_LoginRegisterHelper::*)(QSharedPointer<QString>);
    Tovi_TcpRequest* send(const QString& text, ResultSlot slot);
};
