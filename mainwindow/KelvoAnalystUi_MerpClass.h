#pragma once

#include <QPointer>
#include <QWidget>

class ITradeInf;

// The commodity class page: an empty frame around the trading plug-in's
// commodity class window, which it asks the plug-in to build for a code.
// Without a plug-in the page is a blue fill.
class KelvoAnalystUi_MerpClass : public QWidget
{
    Q_OBJECT

public:
    // trade: the bound plug-in, or null.
    explicit KelvoAnalystUi_MerpClass(ITradeInf* trade, QWidget* parent = nullptr);

    // The plug-in shows the class of the commodity with this code; the code
    // goes on as it is, empty or unknown.
    void setMerpCode(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ITradeInf> m_trade;
};
