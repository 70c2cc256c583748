#pragma once

#include "TradeRequest.h"
#include "tOrderSelectInfoResponse.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// What the two listing widgets share: the last listing reply per code and
// side, the queries, the reply intake, the table and button styles and the
// checks a take makes of a listing. QPeltClient_TradeOrderSelectWidget and
// QPeltClient_OrderSelectWidget fill their own tables. Every widget gets
// every listing reply of the session, whoever asked. GUI thread only.
class KelvoTrade_ListingWidget : public QWidget
{
    Q_OBJECT

public:
    QString code() const { return merpCode; }
    // The last reply of a side for code; null when none came.
    QSharedPointer<tOrderSelectInfoResponse> cachedReply(const QString& code, bool isBuy) const;

signals:
    // A take went out as the session's request take; its host dialog
    // awaits the answer. Emitted at the send, before any answer can come.
    void takeSent(TradeRequest* take);

public slots:
    void slot_OrderSelectInfoResponse(QSharedPointer<tOrderSelectInfoResponse> reply, bool isBuy);
    void slot_pbClicked();

protected:
    explicit KelvoTrade_ListingWidget(QWidget* parent);

    // One listing query of a side for the current code; true when it went
    // out.
    bool query(bool isBuy);
    virtual void fillRows(const QSharedPointer<tOrderSelectInfoResponse>& reply, bool isBuy) = 0;
    // Shows code's cached reply of a side; false when none is cached.
    bool showCached(bool isBuy);

    // Header, border, selection and editing of a table.
    static void styleTable(QTableWidget* table);
    // The refresh buttons' tooltips and images.
    void styleRefreshButtons(QPushButton* buy, QPushButton* sell);
    static QString buttonStyle(const QString& normal, const QString& hover, const QString& pressed);
    static QString takeButtonStyle();
    // Fills merpName from merpMap when it is empty.
    static void fillMerpName(tOrderSelectInfo& listing);
    // A listing that can be taken: of code, a finite positive price and a
    // finite quantity.
    static bool takeable(const tOrderSelectInfo& listing, const QString& code);
    // The price a take of listing sends: the price its row shows.
    static double takePrice(const tOrderSelectInfo& listing);
    // A cell's text with its tool tip: the server's texts (codes, names,
    // listers) reach a tool tip only as plain text.
    static void setCellText(QTableWidgetItem* item, const QString& text);
    // A shown quantity's whole part as int, held to 0 .. INT_MAX.
    static int wholeQuantity(double number);
    // A quantity as "%1" with decimals in fixed notation.
    static QString fixed(double value, int decimals);
    // Widens column of table to its widest text, so no price is cut short.
    static void widenToFit(QTableWidget* table, int column);

    QMap<QString, QSharedPointer<tOrderSelectInfoResponse>> buyReplies;
    QMap<QString, QSharedPointer<tOrderSelectInfoResponse>> sellReplies;
    QString merpCode;
    int varietyId = -1;
    QPushButton* m_buyPB = nullptr;
    QPushButton* m_sellPB = nullptr;
};
