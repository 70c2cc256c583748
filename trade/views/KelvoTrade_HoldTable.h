#pragma once

#include "CPositionsDTO.h"
#include "KelvoTrade_ColumnTable.h"
#include "KelvoTrade_ListedRows.h"
#include "MerpDInfo.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class KelvoTrade_ColumnWidener;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// What the three holdings tables share: the form (a hint, the refresh
// button, the table), the columns of their column table, rows that follow
// the session's position list and the quotes in place, the close buttons,
// and the resize rule. Each table is a subclass that names its variant and
// declares its own slots, which call in here. GUI thread only.
//
// However long the list, the GUI thread is held briefly: the rows are
// KelvoTrade_ListedRows, and a quote rewrites only the rows of its
// commodity.
class KelvoTrade_HoldTable : public QWidget
{
    Q_OBJECT

public:
    // How the close buttons open the order dialog.
    enum CloseRule {
        CloseKindOfButton, // close button kind 0, T+5 button kind 1
        AlwaysT5,          // T+5 flag and kind 1 with the button's text
        ValueInsured,      // kind 2 with the flag set
    };
    struct Variant
    {
        QString formName;
        QString tableName;
        QString columnTag;
        // Keys are the prefix ("HW_" or "VW_") and the column's name; the
        // build price is "HW_BUILD_PRICE" in every table.
        QString keyPrefix;
        // Rows list bjnumber instead of number, with no floating value.
        bool valueInsured;
        CloseRule closeRule;
        // Above 1500 pixels: every column factor x quotient, column 6 the
        // quotient + wideTime; up to 1500: quotient + narrowAdd, column 6
        // quotient + 55.
        double wideFactor;
        int wideTime;
        int narrowAdd;
        // The variant class's cached column indexes.
        KelvoTrade_ColumnCache* cache;
    };

    // The columns a row may have, by the name after the key's prefix.
    enum Column {
        ORDER_ID,
        PRODUCT_NAME,
        PRODUCT_ID,
        MERP_KIND,
        MARKET_VALUE,
        ORDER_TYPE,
        TIME,
        DAYS_DELIVERY,
        USER_NAME,
        NOW_PRICE,
        BUILD_PRICE,
        AVG_PRICE,
        HOLD_NUM,
        FLOATING_LOSS,
        PRICE_STOP_LOSS,
        CLOSE_POSITION,
        T5_CLOSE_POSITION,
        APPLY_DELIVERY_EARLY,
        MODIFY_PRICE_STOP_LOSS,
        VIEW_BUSSINESS_CONTRACT,
        ColumnCount
    };

    // The table's key of column.
    QString key(Column column) const;
    // The configured index of key; -1 when the table has none.
    int columnIndex(const QString& key) const { return m_columns.columnIndex(key); }
    // The index of column, resolved once for the class.
    int column(Column column) const;

    QTableWidget* table() const { return m_table; }
    int visibleColumnCount() const { return m_visibleColumnCount; }
    const QMap<int, ColumnInfo>& columns() const { return m_columns.columns; }

    // "T+5" passes when the position, opened at timeText, has been held five
    // days or more by the server's clock; otherwise remainingText says how
    // many are left.
    static bool isT5Reached(const QString& timeText, QString* remainingText);
    // The delivery days left for a position of commodity opened at
    // timeText, "%1天"; unchanged without a detail (logged) or without
    // delivery days.
    static void daysToDelivery(const QString& timeText, QString* text, int commodity);
    static QString merpKindName(int smid);
    // The detail of smid; SMid -100 when there is none.
    static MerpDInfo merpDetail(int smid);

    ~KelvoTrade_HoldTable() override;

protected:
    KelvoTrade_HoldTable(const Variant& variant, QWidget* parent);

    // Connects the session's position signals to the subclass's
    // slot_showPositionsList, the table's presses to its
    // slot_rightMenuTableWidget, and the refresh button to the session.
    // Called by the subclass's constructor, when its slots exist.
    void connectSession(const char* rightMenuSlot);
    // The early-delivery action, put on no menu, to slot_showDeliverWindow.
    void addDeliverAction();

    // Brings the rows in line with list: the rows whose position left go at
    // once, the others are updated, and new ones added, at once for a short
    // list, else a slice at a time (the table keeps a copy of list).
    void showPositionsList(const QList<CPositionsDTO>& list);
    // The rows of code's positions take its current price.
    void quoteChanged(const QString& code);
    // The close and T+5 buttons.
    void pingchang(QObject* button);
    // The early-delivery buttons: asks first, then opens the delivery window.
    void deliver(QObject* button);
    // The delivery window for the current row, without the question.
    void showDeliverWindow();
    void showChangePositionPrice(QObject* button);
    void showIndenture(QObject* button);
    void clearTableWidget();

    // No header, time or button caption is cut: after the widths follow
    // the table's, a column narrower than what it shows takes the room it
    // needs.
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a row shows, kept with it.
    struct Row
    {
        // The record its cells were last brought in line with, with the
        // user name it shows: what its buttons act on. The current price
        // then.
        CPositionsDTO record;
        double mark = 0;
        // The price when the row was made for its commodity: its contract
        // button's.
        double madeMark = 0;
    };
    using Rows = KelvoTrade_ListedRows<CPositionsDTO, Row>;

    double quantityOf(const CPositionsDTO& position) const;
    // The row of a position that has none; false when its code is not
    // traded.
    bool makeRow(CPositionsDTO position, Row* state);
    void writeRow(int row);
    // The row's record listed again: its figures follow it, and when the id
    // now holds another position (commodity, side, opening) the whole row
    // is written again from it.
    void listedAgain(CPositionsDTO position, int row);
    void updatePositionRow(const CPositionsDTO& position, int row);
    // The quantity the row's buttons close or deliver.
    void setButtonQuantities(int row, const QVariant& quantity);
    // The row buttons, made once the row may be seen.
    void addButtons(int row);
    void setCellText(int row, Column column, const QString& text);
    void updateCellText(int row, Column column, const QString& text);
    QPushButton* addButton(int row, Column column, QWidget* parent, const char* slot);
    QString floatingText(const CPositionsDTO& position, double mark, int amount) const;
    // The rows by the code of the record they show.
    const QHash<QString, QVector<int>>& rowsOfCode();
    // The row whose button of column is button; -1 when none.
    int rowOfButton(const QObject* button, Column column) const;
    // "请联系客服手动交割!" where delivery is by hand (CompanyName vq); true then.
    static bool deliveryByHand();
    void openDeliverWindow(const Row& row, int quantity);

    const Variant m_variant;
    QGridLayout* gridLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QPushButton* Btn_Refresh = nullptr;
    QTableWidget* m_table = nullptr;
    // Widens a column when a row is added or a text may have outgrown it,
    // never by measuring every cell on a quote.
    KelvoTrade_ColumnWidener* m_widener = nullptr;

    QStringList userNames;
    // 0 close button, 1 T+5 button, 2 value-insured: the last close asked.
    int closeKind = 0;
    KelvoTrade_ColumnTable m_columns;
    int m_visibleColumnCount = 0;
    int m_column[ColumnCount];
    std::unique_ptr<Rows> m_rows;
    QHash<QString, QVector<int>> m_rowsOfCode;
    bool m_rowsOfCodeStale = false;
};
