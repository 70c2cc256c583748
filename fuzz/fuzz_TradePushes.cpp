// The trade server's messages as the session handles them: the link's
// framing cuts the stream (the input after its first byte), each message's
// envelope names the command, and its Para goes through the readers the
// session applies for that command to the plug-in's trade data. The first
// byte chooses the customer code ("wd" or not) and whether special users are
// listed. Pushed account updates keep only open orders and held positions,
// a Para without a list keeps the list before it, the held total follows the
// positions, and listings are marked and named as the details say.
#include "FuzzSupport.h"
#include "QPeltClient_TradeFraming.h"
#include "QPeltClient_TradeInterface.h"
#include "TradeAccountReaders.h"
#include "TradeData.h"
#include "TradeListingReader.h"
#include "TradePara.h"
#include "TradeSettings.h"
#include "tReplyEnvelope.h"

#include <cstring>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameOrder(const COrderDTO& a, const COrderDTO& b)
{
    return a.id == b.id && sameBits(a.price, b.price) && a.mmcode == b.mmcode && a.number == b.number
        && a.oddnumber == b.oddnumber && a.isbuy == b.isbuy && a.commodity == b.commodity;
}

bool samePosition(const CPositionsDTO& a, const CPositionsDTO& b)
{
    return a.id == b.id && a.number == b.number && sameBits(a.bjnumber, b.bjnumber) && sameBits(a.price, b.price)
        && sameBits(a.firstprice, b.firstprice) && a.mmcode == b.mmcode;
}

template <typename T, typename Same>
bool sameLists(const QList<T>& a, const QList<T>& b, Same same)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

bool listed(const QString& para, const char* key)
{
    QList<JsonField> objects;
    return arrayObjects(readPara(para)[QString::fromLatin1(key)], &objects);
}

// An account reply or push: funds, orders and positions, then the held total.
void applyAccount(const QString& para, OrderListReply reply)
{
    const QList<COrderDTO> ordersBefore = orderList;
    const QList<CPositionsDTO> positionsBefore = positionList;
    readBankRoll(para, bankRoll);
    readOrderList(para, orderList, reply);
    readPositionList(para, positionList);

    if (!readPara(para).isObject()) {
        FUZZ_CHECK(bankRoll.user == 0 && bankRoll.price == 0 && bankRoll.status == 0);
        FUZZ_CHECK(bankRoll.outfreezing == 0 && bankRoll.orderfreezing == 0 && bankRoll.positionsfreezing == 0);
    }
    if (listed(para, "orderlist")) {
        QList<COrderDTO> all;
        readOrderList(para, all, OrderListReply::LoadUserInfo);
        QList<COrderDTO> open;
        for (const COrderDTO& order : qAsConst(all)) {
            if (order.oddnumber != 0)
                open.append(order);
        }
        FUZZ_CHECK(sameLists(orderList, reply == OrderListReply::UpdateUser ? open : all, &sameOrder));
    } else {
        FUZZ_CHECK(sameLists(orderList, ordersBefore, &sameOrder));
    }
    if (!listed(para, "positionlist"))
        FUZZ_CHECK(sameLists(positionList, positionsBefore, &samePosition));
    qint64 sum = 0;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        FUZZ_CHECK(position.number > 0 || position.bjnumber > 0);
        if (CompanyName == QLatin1String("wd"))
            FUZZ_CHECK(position.firstprice > 0 || sameBits(position.firstprice, position.price));
        else
            FUZZ_CHECK(position.firstprice == 0);
        sum += position.number;
    }
    const qint64 totalBefore = heldTotal;
    FUZZ_CHECK(heldTotalDecreased() == (totalBefore > sum));
    FUZZ_CHECK(heldTotal == sum);
}

void applyPositionAnswer(const QString& para, bool delivery)
{
    tPositionAnswer answer;
    if (delivery)
        readDeliverAnswer(answer, para);
    else
        readUpdatePositionAnswer(answer, para);
    // Only the server reports success.
    const JsonField result = readPara(para)["result"];
    if (!result.value().isDouble() && !result.value().isString())
        FUZZ_CHECK(answer.result == -1);
}

void applyListings(const QString& para)
{
    const QSharedPointer<tOrderSelectInfoResponse> response = readOrderSelectReply(para);
    FUZZ_CHECK(response.isNull() == !listed(para, "orderlist"));
    if (!response)
        return;
    for (const QSharedPointer<tOrderSelectInfo>& listing : qAsConst(response->list)) {
        const bool system
            = listing->ip.compare(QLatin1String("SystemAuto"), Qt::CaseInsensitive) == 0 && !specialUserList.isEmpty();
        FUZZ_CHECK(listing->listKind == (system ? 3 : 2));
        if (system)
            FUZZ_CHECK(listing->username == cpUserName);
        const auto detail = merpDInfoMap.constFind(listing->commodity);
        if (detail != merpDInfoMap.constEnd())
            FUZZ_CHECK(listing->SMName == detail->SMName);
        else
            FUZZ_CHECK(listing->SMName.isEmpty());
    }
    // The code of the reply is the first one a listing carries.
    QString firstCode;
    for (const QSharedPointer<tOrderSelectInfo>& listing : qAsConst(response->list)) {
        if (!listing->mmcode.isEmpty()) {
            firstCode = listing->mmcode;
            break;
        }
    }
    FUZZ_CHECK(response->mmcode == firstCode);
}

void handle(const QString& message)
{
    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, message);
    const QString& bc = envelope.Bc;
    const QString& para = envelope.Para;
    if (bc == QLatin1String("load_userinfo")) {
        applyAccount(para, OrderListReply::LoadUserInfo);
    } else if (bc == QLatin1String("update_user")) {
        applyAccount(para, OrderListReply::UpdateUser);
    } else if (bc == QLatin1String("add_order") || bc == QLatin1String("del_order")) {
        tOrderAnswer answer;
        readDeleteOrderAnswer(answer, para);
        if (!readPara(para).isObject())
            FUZZ_CHECK(answer.result == 0 && answer.orderid == 0 && answer.info.isEmpty());
    } else if (bc == QLatin1String("update_position") || bc == QLatin1String("delivery")) {
        applyPositionAnswer(para, bc == QLatin1String("delivery"));
    } else if (bc == QLatin1String("select_dorder_buy") || bc == QLatin1String("select_dorder_sell")) {
        applyListings(para);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The trade data as after a login: one merchandise detail, nothing held.
    CompanyName = QString::fromLatin1((data[0] & 1) ? "wd" : "vq");
    specialUserList = (data[0] & 2) ? QStringList{QStringLiteral("u0")} : QStringList();
    cpUserName = QStringLiteral("system");
    if (merpDInfoMap.isEmpty()) {
        MerpDInfo silver;
        silver.SMid = 5;
        silver.SMMcode = QStringLiteral("AG");
        silver.SMName = QStringLiteral("白银");
        merpDInfoMap.insert(silver.SMid, silver);
    }
    orderList.clear();
    positionList.clear();
    bankRoll = BankRoll();
    heldTotal = 0;

    QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QPeltClient_TradeFraming framing(QPeltClient_TradeInterface::receiveLimit());
    for (const QString& message : framing.take(stream))
        handle(message);
    return 0;
}
