#pragma once

#include <QObject>
#include <QVariant>

class QWidget;

// Commands the host sends through ITradeInf::sendCommand. Every command but
// CmdCancelLogin carries a QVariantList; 7 and codes above 8 are ignored.
enum TradeCommand {
    CmdLogin = 0,         // [login name, password]
    CmdCancelLogin = 1,   // an invalid QVariant
    CmdOpenTrade = 2,     // trade-information list: market, code, then [code, name] per commodity of the market
    CmdPriceData = 3,     // the 16-entry quote list, see PriceDataEntry
    CmdShowMerpClass = 4, // [commodity code]
    CmdSimulantApply = 5, // [""]
    CmdAccountPage = 6,   // []
    CmdQuickTrade = 8,    // as CmdOpenTrade
};

// Requests of the plug-in to the host, emitted as signal_CmdResponse.
enum TradeResponse {
    // [text]; [text, pointer to a bool answer] for a yes/no question; either
    // with a third entry, the window (QObject*) the box goes over, the
    // second then an invalid QVariant for a plain message.
    RespMessage = 3,
    RespSimulantAccount = 4, // [user name, password] of a new demo account
    RespPasswordChanged = 5, // [user name, new password] after the account's password changed
};

// Entries of the CmdPriceData list. Prices are QMetaType::Float made from the
// raw bits of a quote word; volumes are ints. The comment names the quote word.
enum PriceDataEntry {
    PD_Market = 0,     // market number (int)
    PD_Code = 1,       // commodity code (QString)
    PD_Price9 = 2,     // word 9
    PD_Volume8 = 3,    // word 8
    PD_Price15 = 4,    // word 15
    PD_Volume14 = 5,   // word 14
    PD_Price11 = 6,    // word 11
    PD_Volume10 = 7,   // word 10
    PD_Price17 = 8,    // word 17
    PD_Volume16 = 9,   // word 16
    PD_Price13 = 10,   // word 13
    PD_Volume12 = 11,  // word 12
    PD_Price19 = 12,   // word 19
    PD_Volume18 = 13,  // word 18
    PD_LastPrice = 14, // word 0
    PD_Word1 = 15,     // word 1
    PD_EntryCount = 16,
};

// The interface between the program and the trading plug-in. A yes/no
// question travels as a QVariant of QMetaType::VoidStar pointing at a bool of
// the plug-in, preset to true; the host writes the answer before the directly
// connected signal returns.
class ITradeInf : public QObject
{
    Q_OBJECT

public:
    explicit ITradeInf(QObject* parent = nullptr);
    ~ITradeInf() override;

    virtual void sendCommand(int cmd, QVariant paras) = 0;
    // which 1: the commodity class window; any other value: the trade widget.
    virtual QWidget* widgetFor(QWidget* host, int which) = 0;
    virtual bool isTestUser() = 0;

signals:
    void signal_LoginResponse(int Eve, QVariant paras);
    void signal_CmdResponse(int env, QVariant paras);
    void signal_NetStateChanged(int state);
    void signal_ReconnectTimer(int t);
    void signal_Reconnect();
};

#define ITradeInf_iid "com.kelvo.KelvoPlugin.ITradeInf/1.0"
Q_DECLARE_INTERFACE(ITradeInf, ITradeInf_iid)
