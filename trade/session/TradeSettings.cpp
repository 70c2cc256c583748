#include "TradeSettings.h"

QString modpwdUrl;
QString SimulateModpwdUrl;
QString registerUrl;
QString MerpPropertyUrl;
QString CompanyName;
QString AgreementUrl;
QString MerpPropertyMerpUrl;
QString MerpPropertyUserpUrl;
QString CPuserNameUrl;
QString DayTradeOrderTimeUrl;
QString QuickTrade;
QString OtherFun;
