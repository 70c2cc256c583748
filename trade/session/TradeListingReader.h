#pragma once

#include "JsonField.h"
#include "tOrderSelectInfoResponse.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// The user codes of ORDERSELECT in the plug-in's MERPCODE.ini. While it holds
// any, listings the system made ("ip" "SystemAuto") are marked as such.
extern QStringList specialUserList;

// The plug-in's own list of special users.
extern const char* const kMerpCodeIni;

// The users of ORDERSELECT in the INI at iniPath: "sum" entries "user0",
// "user1" ... up to the first empty one.
QStringList readMerpCodeUsers(const QString& iniPath = QString::fromLatin1(kMerpCodeIni));
// Fills specialUserList from the INI at iniPath ("sum" entries "user0",
// "user1" ... up to the first empty one) unless it holds something already.
void loadSpecialUserList(const QString& iniPath = QString::fromLatin1(kMerpCodeIni));

// The listings of a select_dorder_buy or select_dorder_sell answer; null
// when its Para holds no array "orderlist".
QSharedPointer<tOrderSelectInfoResponse> readOrderSelectReply(const QString& para);
// The listings of such an answer's Para object as the server sent them,
// without what the session adds (listingResponse); false, leaving listings
// as they were, when it holds no array "orderlist". Reads alike in any
// thread.
bool readListings(const JsonField& para, QList<tOrderSelectInfo>* listings);
// The answer the listing tables get of listings: the system's listings
// marked and given the system's owner name, every listing its merchandise
// name.
QSharedPointer<tOrderSelectInfoResponse> listingResponse(const QList<tOrderSelectInfo>& listings);

// The SMName of the merchandise detail with SMid id; failing that, when
// matchCode is set, of the first detail (by SMid) whose SMMcode is code,
// whose SMid then replaces id. Empty when none.
QString lookupMerpDName(qint32& id, const QString& code, bool matchCode);
