/*
 * Puts the check-code and the registration question to the server and turns each answer into a
 * signal. A request method has Wire build the text and send() give it a request object of its own;
 * the slot bound to that object clears the member pointer before it emits. A pointer that is not
 * null marks a question as running, so a second call in the meantime does nothing.
 */
#include "KelvoAnalystUi_LoginRegisterHelper.h"

#include "KelvoAnalystUi_LoginRegisterWire.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "Tovi_TcpRequest.h"

namespace Wire = KelvoAnalystUi_LoginRegisterWire;

KelvoAnalystUi_LoginRegisterHelper::KelvoAnalystUi_LoginRegisterHelper(QObject* parent)
    : QObject(parent)
{
}

KelvoAnalystUi_LoginRegisterHelper::~KelvoAnalystUi_LoginRegisterHelper()
{
    // The request objects are children of this helper and are deleted only later, by QObject's
    // destructor, so both are stopped first.
    if (checkSumRequest)
        checkSumRequest->stop();
    if (registerRequest)
        registerRequest->stop();
}

void KelvoAnalystUi_LoginRegisterHelper::requestCheckSum(const QString& phone)
{
    if (checkSumRequest)
        return;
    // Emptied before the question goes out, so a failed request leaves no earlier checksum behind.
    checksum.clear();
    checkSumRequest = send(Wire::checkSumRequest(phone), &KelvoAnalystUi_LoginRegisterHelper::slot_CheckSumEnd);
}

void KelvoAnalystUi_LoginRegisterHelper::requestRegister(const QString& phone, const QString& password,
                                                         const QString& checksumText, const QString& captcha)
{
    if (registerRequest)
        return;
    registerRequest = send(Wire::registerRequest(phone, captcha, password, checksumText),
                           &KelvoAnalystUi_LoginRegisterHelper::slot_RegisterEnd);
}

Tovi_TcpRequest* KelvoAnalystUi_LoginRegisterHelper::send(const QString& text, ResultSlot slot)
{
    auto* request = new Tovi_TcpRequest(this);
    request->setOneLine(true);
    connect(request, &Tovi_TcpRequest::signal_Result, this, slot);
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    request->request(config ? config->loginIp : QString(), config ? config->registerPort : 0, text);
    return request;
}

void KelvoAnalystUi_LoginRegisterHelper::slot_CheckSumEnd(QSharedPointer<QString> reply)
{
    checkSumRequest = nullptr;
    registerRequest = nullptr;
    int rst = -1;
    // A null reply keeps rst at -1 and leaves checksum empty, as requestCheckSum() set it.
    if (reply)
        rst = Wire::readCheckSumReply(*reply, &checksum);
    emit signal_CheckSumEnd(rst);
}

void KelvoAnalystUi_LoginRegisterHelper::slot_RegisterEnd(QSharedPointer<QString> reply)
{
    registerRequest = nullptr;
    emit signal_RegisterEnd(reply && Wire::readRegisterReply(*reply));
}
