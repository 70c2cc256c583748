// A trade server message (the input, as the framing gives it): its
// envelope, and its Para through every reader of the replies, as each
// command's handler would read it; and the message read through as the
// trade link reads it, which must agree with those readers.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "TradeAccountReaders.h"
#include "TradeListingReader.h"
#include "TradeLoginReader.h"
#include "TradePara.h"
#include "TradeReply.h"
#include "tReplyEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = GbkCodec::toUnicode(reinterpret_cast<const char*>(data), int(size));
    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, text);
    if (text.contains(QChar(0)))
        FUZZ_CHECK(envelope.Bc.isEmpty() && envelope.Para.isEmpty() && envelope.UId == 0);
    // Messages without an envelope carry the Para text itself here.
    const QString& para = envelope.Para.isEmpty() ? text : envelope.Para;

    tTradeLoginReply login;
    parseLoginReply(login, para);
    if (isLoginAccepted(login))
        splitLoginReason(login);

    BankRoll bankRoll;
    readBankRoll(para, bankRoll);
    QList<COrderDTO> orders;
    readOrderList(para, orders, OrderListReply::LoadUserInfo);
    QList<COrderDTO> openOrders;
    readOrderList(para, openOrders, OrderListReply::UpdateUser);
    FUZZ_CHECK(openOrders.size() <= orders.size());
    QList<CPositionsDTO> positions;
    readPositionList(para, positions);
    tOrderAnswer orderAnswer;
    readDeleteOrderAnswer(orderAnswer, para);
    // The id an answer is paired by: trimmed, and there whenever the number is.
    const QString orderId = readAnswerId(readPara(para), QStringLiteral("orderid"));
    FUZZ_CHECK(orderId == orderId.trimmed());
    FUZZ_CHECK(orderAnswer.orderid == 0 || !orderId.isEmpty());
    tPositionAnswer positionAnswer;
    readUpdatePositionAnswer(positionAnswer, para);
    readDeliverAnswer(positionAnswer, para);
    readOrderSelectReply(para);

    for (const bool withFirstPrice : {false, true}) {
        const TradeReply reply = readTradeReply(text, withFirstPrice);
        FUZZ_CHECK(reply.envelope.Bc == envelope.Bc && reply.envelope.Para == envelope.Para);
        // The readers above took the whole text for a missing Para.
        const QString& bc = envelope.Para.isEmpty() ? QString() : envelope.Bc;
        if (!withFirstPrice && (bc == "load_userinfo" || bc == "update_user")) {
            FUZZ_CHECK(!reply.account.hasPositions || reply.account.positions.size() == positions.size());
            const QList<COrderDTO>& sameKind = bc == "update_user" ? openOrders : orders;
            FUZZ_CHECK(!reply.account.hasOrders || reply.account.orders.size() == sameKind.size());
            FUZZ_CHECK(reply.account.bankRoll.user == bankRoll.user);
        }
        if (bc == "login")
            FUZZ_CHECK(reply.login.rst == login.rst && reply.login.merps.size() == login.merps.size());
    }
    return 0;
}
