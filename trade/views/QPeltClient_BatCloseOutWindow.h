#pragma once

#include "CPositionsDTO.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TradeAnswerWait;

// The batch close-out: the positions of one commodity and one direction,
// each row ticked, the closing price in large type, and on "批量平仓" one
// close order per ticked row through the session; each row shows its
// order's progress and result, and a closed row is unticked and disabled.
// A row whose order could not be sent says so and stays ticked, to be sent
// by the next press; the user is told at once. The orders sent wait for
// their answers, bounded: when the time runs out the rows still unanswered
// say so and may be sent again, and the user is told once; an answer that
// comes later is still shown in its row.
// Mode 0 lists ordinary holdings (number), mode 1 value-insured ones
// (bjnumber). Modal on its opener's stack. GUI thread only.
class QPeltClient_BatCloseOutWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_BatCloseOutWindow(QWidget* parent = nullptr);

    // Lists the positions of mpCode whose direction orderType names (tr("买")
    // for buy positions, anything else for sell positions).
    void setCloseInfo(QString mpCode, QString orderType, int mode);

    // The text of an add_order result code in the status column.
    static QString resultText(int code);
    // The status of a row whose order could not be sent.
    static QString notSentStatus();
    // The status of a row whose order got no answer in time.
    static QString noAnswerStatus();

    QTableWidget* table() const { return table_Eqoder; }
    TradeAnswerWait* answerWait() const { return m_wait; }

public slots:
    void RequestEqOder();
    void slot_UpdataPrice();
    void slot_addOrderResult(int result, QString clidoid);

private:
    void setupUi();
    // The rows still unanswered when the wait ran out may be sent again.
    void noAnswer();
    void rebuildPositions();
    void addRow(const CPositionsDTO& position, int row);
    // The tick of a row; null for a row without one.
    QCheckBox* tickOf(int row) const;
    // The level-1 price the listed positions close at, rounded to the
    // commodity's precision; 0 without a quote.
    double closingPrice() const;

    QString mpCode;
    bool requested = false;
    bool isBuy = false;
    QMap<QString, int> rowByClidoid;
    // The rows whose answers the wait is for.
    QSet<QString> awaited;
    TradeAnswerWait* m_wait = nullptr;
    int mode = 0;
    QList<CPositionsDTO> positions;

    QTableWidget* table_Eqoder = nullptr;
    QLabel* Label_EqOderBuy = nullptr;
    QPushButton* Btn_AllEqOder = nullptr;
    QPushButton* Btn_CloseAllEqOder = nullptr;
};
