#pragma once

#include <QString>

class QDomElement;

// The trade0 settings of the host configuration, one text per key, named by
// the key. Empty until the session reads the section, then kept for the
// process.
extern QString modpwdUrl;            // account page
extern QString SimulateModpwdUrl;    // demo-account password form
extern QString registerUrl;          // demo-account application form
extern QString MerpPropertyUrl;      // merchandise property web service
extern QString CompanyName;          // customer code: "wd", "vq", "jx", "qz" ...
extern QString AgreementUrl;         // contract page
extern QString MerpPropertyMerpUrl;  // browser page of the listing tables
extern QString MerpPropertyUserpUrl; // browser page of the class dialog
extern QString CPuserNameUrl;        // owner-name request after login
extern QString DayTradeOrderTimeUrl; // day's order count request after login
extern QString QuickTrade;           // "0" trade only, "1" quick trade only, "2" both
extern QString OtherFun;             // "1": one holdings tab instead of two

// Reads the settings from the children of trade0's first "url" element:
// "name1" modpwdUrl, SimulateModpwdUrl, registerUrl; "name2" MerpPropertyUrl,
// MerpPropertyMerpUrl, MerpPropertyUserpUrl; "name3" AgreementUrl,
// CompanyName, QuickTrade, OtherFun, CPuserNameUrl, DayTradeOrderTimeUrl.
// Every setting is cleared first; a missing attribute reads as empty, an
// element met twice overwrites. Sets unitText by CompanyName.
void readTradeSettings(const QDomElement& trade0);
