/*
 * Reads a server message in two steps: the envelope first, then its Para, by the reader that fits
 * the command in Bc. The commands fall into four groups, answer, account, listing and login, and
 * only the part of TradeReply that belongs to the group is filled. The other parts keep their
 * defaults, so a caller has to look at envelope.Bc before using them.
 */
#include "TradeReply.h"

#include "TradeAccountReaders.h"
#include "TradeListingReader.h"
#include "TradeLoginReader.h"
#include "TradePara.h"

TradeReply readTradeReply(const QString& text, bool withFirstPrice)
{
    TradeReply reply;
    parseReplyEnvelope(reply.envelope, text);
    const QString& bc = reply.envelope.Bc;
    const bool answer = bc == QLatin1String("add_order") || bc == QLatin1String("del_order")
        || bc == QLatin1String("update_position") || bc == QLatin1String("delivery");
    const bool account = bc == QLatin1String("load_userinfo") || bc == QLatin1String("update_user");
    const bool listing = bc == QLatin1String("select_dorder_buy") || bc == QLatin1String("select_dorder_sell");
    // The other messages use no Para.
    if (!answer && !account && !listing && bc != QLatin1String("login"))
        return reply;
    const JsonField para = readPara(reply.envelope.Para);
    if (answer) {
        reply.para = para;
    } else if (account) {
        // Just two commands get this far, so what is not update_user is load_userinfo.
        const OrderListReply kind
            = bc == QLatin1String("update_user") ? OrderListReply::UpdateUser : OrderListReply::LoadUserInfo;
        reply.account = readAccountRecords(para, kind, withFirstPrice);
    } else if (listing) {
        // The flag tells a listing reply with no entries from one that carried no list.
        reply.hasListings = readListings(para, &reply.listings);
    } else {
        parseLoginReply(reply.login, para);
    }
    return reply;
}
