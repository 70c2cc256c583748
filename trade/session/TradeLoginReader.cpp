/*
 * Turns the Para of a login reply into a tTradeLoginReply. The text overload parses the string and
 * passes the JSON to the other overload, which resets the record, reads the plain fields and goes
 * on only when rst accepts the login. Then the reason is cut into its parts, and the two lists are
 * stored under mpcode and mtid. The helpers above it work on their arguments alone and keep no
 * state between calls.
 */
#include "TradeLoginReader.h"

#include "TradePara.h"

namespace {

// Takes the text before the first comma off the front of reason; false,
// with reason unchanged, when it holds none.
bool takePart(QString& reason, QString* part)
{
    // From "a,b,1" this takes "a" and leaves "b,1". A comma at the very front counts as found and
    // gives an empty part.
    const int comma = reason.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    *part = reason.left(comma);
    reason = reason.mid(comma + 1);
    return true;
}

// Text that is no number, or one outside 32 bits, gives 0, so a caller cannot tell it from a 0
// that was sent.
qint32 decimal(const QString& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Values are taken as sent, without a range check; a key missing from item leaves 0 or an empty
// text in its field.
CMerpDTO readMerp(const JsonField& item)
{
    CMerpDTO merp;
    merp.mpid = item["mpid"].toInt32();
    merp.mpcode = item["mpcode"].toText();
    merp.mpname = item["mpname"].toText();
    merp.mpamount = item["mpamount"].toInt32();
    merp.mpstrp = item["mpstrp"].toNumber();
    merp.mpycp = item["mpycp"].toNumber();
    merp.mpmart = item["mpmart"].toInt32();
    merp.mpstopcount = item["mpstopcount"].toInt32();
    merp.mpprecision = item["mpprecision"].toInt32();
    merp.mpulcale = item["mpulcale"].toInt32();
    merp.mpupdecLine = item["mpupdecLine"].toNumber();
    merp.mppicstep = item["mppicstep"].toNumber();
    merp.ucglmcale = item["ucglmcale"].toInt32();
    merp.ucglmargin = item["ucglmargin"].toNumber();
    merp.ucgldccalebuy = item["ucgldccalebuy"].toInt32();
    merp.ucgldealcostbuy = item["ucgldealcostbuy"].toNumber();
    merp.ucgldccalesell = item["ucgldccalesell"].toInt32();
    merp.ucgldealcostsell = item["ucgldealcostsell"].toNumber();
    merp.mpdiff = item["mpdiff"].toNumber();
    merp.mpxchange = item["mpxchange"].toNumber();
    merp.span = item["span"].toNumber();
    merp.mpmaxpos = item["mpmaxpos"].toInt32();
    merp.mpmaxorder = item["mpmaxorder"].toInt32();
    return merp;
}

CMartDTO readMart(const JsonField& item)
{
    CMartDTO mart;
    mart.mtid = item["mtid"].toInt32();
    mart.mtname = item["mtname"].toText();
    mart.mttype = item["mttype"].toInt32();
    return mart;
}

} // namespace

bool isLoginAccepted(const tTradeLoginReply& reply)
{
    // The comparison is case-sensitive and whole, so "t", "T " and a missing rst all count as
    // refused.
    return reply.rst == QLatin1String("T");
}

// "h,c,1,30" gives reasonText1 "h", reasonText2 "c", tradeState 1 and orderDelay 30. The reason is
// used up on the way and ends as "30".
void splitLoginReason(tTradeLoginReply& reply)
{
    QString part;
    if (!takePart(reply.reason, &reply.reasonText1))
        return;
    if (!takePart(reply.reason, &reply.reasonText2))
        return;
    // With just two commas, as in "h,c,1", this fails: the "1" stays in reason and tradeState is
    // not set.
    if (!takePart(reply.reason, &part))
        return;
    reply.tradeState = decimal(part);
    reply.orderDelay = decimal(reply.reason);
}

void parseLoginReply(tTradeLoginReply& reply, const QString& para)
{
    parseLoginReply(reply, readPara(para));
}

void parseLoginReply(tTradeLoginReply& reply, const JsonField& object)
{
    // Clears what an earlier login left, so a refused reply ends with no lists and no user id.
    reply = tTradeLoginReply();
    reply.time = object["time"].toText();
    reply.rst = object["rst"].toText();
    reply.reason = object["reason"].toText();
    // A refusal keeps its reason whole, since commas in it are part of the message and not
    // separators.
    if (!isLoginAccepted(reply))
        return;
    splitLoginReason(reply);
    reply.uid = qint32(quint32(object["uid"].toInt32()));
    reply.userId = reply.uid;

    QList<JsonField> items;
    if (arrayObjects(object["merlist"], &items)) {
        for (const JsonField& item : items) {
            const CMerpDTO merp = readMerp(item);
            reply.merps.insert(merp.mpcode, merp);
        }
    }
    // items is used again here; arrayObjects() empties it before filling, so no entry of merlist
    // is read as a market.
    if (arrayObjects(object["martlist"], &items)) {
        for (const JsonField& item : items) {
            const CMartDTO mart = readMart(item);
            reply.marts.insert(mart.mtid, mart);
        }
    }
}
