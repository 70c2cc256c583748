/*
 * Turns the JSON answer to a listing query into the listings the tables show. readListings()
 * copies the server's fields, then listingResponse() adds the kind, owner and merchandise name;
 * readOrderSelectReply() runs both. The second step reads specialUserList, cpUserName and
 * merpDInfoMap as they stand at the call, so loadSpecialUserList() and the merchandise details
 * must come first for the marks and names to appear.
 */
#include "TradeListingReader.h"

#include "GbkCodec.h"
#include "TradeData.h"
#include "TradePara.h"

#include <QSettings>

QStringList specialUserList;

const char* const kMerpCodeIni = ":/trade0/MERPCODE.ini";

// The plug-in's resources sit in a static library: registered where they are
// first read, so that the linker keeps them. Outside any namespace, as the
// registration function it names.
static void registerTradeResources()
{
    // A local static is initialised once, so later calls do not register again.
    static const bool registered = [] {
        Q_INIT_RESOURCE(trade0);
        return true;
    }();
    Q_UNUSED(registered)
}

namespace {

// Leaves listKind and SMName alone; listingResponse() sets them.
tOrderSelectInfo readListing(const JsonField& item)
{
    tOrderSelectInfo listing;
    listing.id = item["id"].toInt32();
    listing.ip = item["ip"].toText();
    listing.user = item["user"].toInt32();
    listing.mmcode = item["mmcode"].toText();
    listing.time = item["time"].toText();
    listing.isbuy = item["isbuy"].toBool();
    listing.number = item["number"].toNumber();
    listing.oddnumber = item["oddnumber"].toNumber();
    listing.adverse = item["adverse"].toNumber();
    listing.price = item["price"].toNumber();
    listing.matchid = item["matchid"].toInt32();
    listing.modetype = item["modetype"].toInt32();
    listing.udtype = item["udtype"].toInt32();
    listing.loss = item["loss"].toNumber();
    listing.profit = item["profit"].toNumber();
    listing.commodity = item["commodity"].toInt32();
    listing.packing = item["packing"].toInt32();
    listing.rolex = item["rolex"].toInt32();
    listing.address = item["address"].toInt32();
    listing.delDay = item["delDay"].toInt32();
    listing.username = item["username"].toText();
    return listing;
}

} // namespace

QStringList readMerpCodeUsers(const QString& iniPath)
{
    registerTradeResources();
    QSettings ini(iniPath, QSettings::IniFormat);
    // Must precede the first value read, since QSettings decodes the file with this codec.
    ini.setIniCodec(GbkCodec::codec());
    // A missing or non-numeric sum reads as 0 and gives no users.
    const int sum = ini.value(QStringLiteral("ORDERSELECT/sum")).toInt();
    QStringList users;
    for (int i = 0; i < sum; ++i) {
        const QString user = ini.value(QStringLiteral("ORDERSELECT/user%1").arg(i)).toString();
        // Ends the list at a gap: with sum 3 and user1 empty, user2 is not read.
        if (user.isEmpty())
            break;
        users.append(user);
    }
    return users;
}

void loadSpecialUserList(const QString& iniPath)
{
    // A read that found no users leaves the list empty, so the next call reads the INI again.
    if (specialUserList.isEmpty())
        specialUserList = readMerpCodeUsers(iniPath);
}

QString lookupMerpDName(qint32& id, const QString& code, bool matchCode)
{
    const auto byId = merpDInfoMap.constFind(id);
    if (byId != merpDInfoMap.constEnd())
        return byId->SMName;
    if (!matchCode)
        return QString();
    for (const MerpDInfo& detail : merpDInfoMap) {
        if (detail.SMMcode == code) {
            // The only place id is written; when nothing fits, the caller's value stays.
            id = detail.SMid;
            return detail.SMName;
        }
    }
    return QString();
}

QSharedPointer<tOrderSelectInfoResponse> readOrderSelectReply(const QString& para)
{
    QList<tOrderSelectInfo> listings;
    if (!readListings(readPara(para), &listings))
        return {};
    // An empty orderlist still gives a response, one without listings, and is thus told apart from
    // the null above.
    return listingResponse(listings);
}

bool readListings(const JsonField& para, QList<tOrderSelectInfo>* listings)
{
    QList<JsonField> items;
    if (!arrayObjects(para["orderlist"], &items))
        return false;
    listings->clear();
    listings->reserve(items.size());
    for (const JsonField& item : items)
        listings->append(readListing(item));
    return true;
}

QSharedPointer<tOrderSelectInfoResponse> listingResponse(const QList<tOrderSelectInfo>& listings)
{
    auto response = QSharedPointer<tOrderSelectInfoResponse>::create();
    for (const tOrderSelectInfo& read : listings) {
        // A copy, so that the changes below, including the commodity the lookup may replace, do
        // not reach the caller's listings.
        const auto listing = QSharedPointer<tOrderSelectInfo>::create(read);
        const bool system
            = listing->ip.compare(QLatin1String("SystemAuto"), Qt::CaseInsensitive) == 0 && !specialUserList.isEmpty();
        if (system) {
            listing->listKind = 3;
            listing->username = cpUserName;
        } else {
            listing->listKind = 2;
        }
        // Only a system listing may be matched by code: if its commodity 7 has no detail but its
        // mmcode belongs to SMid 12, commodity becomes 12 and the name is that of 12. Other
        // listings then get an empty name.
        listing->SMName = lookupMerpDName(listing->commodity, listing->mmcode, system);
        response->list.append(listing);
        // The response takes the first mmcode that is not empty.
        if (response->mmcode.isEmpty())
            response->mmcode = listing->mmcode;
    }
    return response;
}
