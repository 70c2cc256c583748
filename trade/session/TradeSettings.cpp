/*
 * Holds the trade settings as process-wide strings and fills them from the host configuration. One
 * table ties each setting to its element and attribute, and readTradeSettings() walks it twice, to
 * clear the strings and then to fill them. unitText is set last because it depends on CompanyName.
 */
#include "TradeSettings.h"

#include "TradeData.h"

#include <QDomElement>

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

namespace {

// setting points at one of the strings above, which live as long as the process. A new setting
// needs its variable and a row in the table.
struct SettingKey
{
    const char* element;
    const char* attribute;
    QString* setting;
};

const SettingKey kSettingKeys[] = {
    {"name1", "modpwdUrl", &modpwdUrl},
    {"name1", "SimulateModpwdUrl", &SimulateModpwdUrl},
    {"name1", "registerUrl", &registerUrl},
    {"name2", "MerpPropertyUrl", &MerpPropertyUrl},
    {"name2", "MerpPropertyMerpUrl", &MerpPropertyMerpUrl},
    {"name2", "MerpPropertyUserpUrl", &MerpPropertyUserpUrl},
    {"name3", "AgreementUrl", &AgreementUrl},
    {"name3", "CompanyName", &CompanyName},
    {"name3", "QuickTrade", &QuickTrade},
    {"name3", "OtherFun", &OtherFun},
    {"name3", "CPuserNameUrl", &CPuserNameUrl},
    {"name3", "DayTradeOrderTimeUrl", &DayTradeOrderTimeUrl},
};

} // namespace

void readTradeSettings(const QDomElement& trade0)
{
    for (const SettingKey& key : kSettingKeys)
        key.setting->clear();
    // Without a "url" child this is a null element, the loop does not run and the settings stay
    // empty.
    const QDomElement url = trade0.firstChildElement(QStringLiteral("url"));
    for (QDomElement element = url.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        for (const SettingKey& key : kSettingKeys) {
            // A second "name1" element that lacks modpwdUrl empties the value the first one gave.
            if (element.tagName() == QLatin1String(key.element))
                *key.setting = element.attribute(QString::fromLatin1(key.attribute));
        }
    }
    // Assigned in either case, so a unit from an earlier read does not remain.
    unitText = CompanyName == QLatin1String("qz") ? QStringLiteral("手") : QString();
}
