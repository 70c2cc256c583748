#pragma once

#include "CPositionsDTO.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TradeAnswerWait;
class TradeRequest;

// The batch close-out: the positions of one commodity and one direction,
// each row ticked, the closing price in large type, and on "批量平仓" one
// close order per ticked row through the session; each row shows its
// order's progress and result, and a closed row is unticked and disabled.
// A row whose order could not be sent says so and stays ticked, to be sent
// by the next press; the user is told at once. The orders sent wait for
// their answers (each row its own, paired by the session), bounded: when
// the time runs out, or the connection of its order ended, a row still
// unanswered says so and is not sent again until an account load asked for
// since shows its position still held (then it is ticked for the next
// press; a position gone shows the row closed); the user is told once. An
// order told unanswered ends its connection: no later answer is taken for
// it. A row shows closed once any answer for it says closed. A row whose
// close, sent from an earlier window, the session still awaits waits for
// that answer here too.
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

    // The status of a row whose position an account load no longer lists.
    static QString goneStatus();

public slots:
    void RequestEqOder();
    void slot_UpdataPrice();
    // The answer of a close order this window waits for.
    void slot_addOrderResult(TradeRequest* close, int result);

private:
    // What the dialog knows of a row's position.
    struct RowState
    {
        // An answer said closed, or an account load no longer lists it.
        bool closed = false;
        // An order got no answer in time, or its connection ended: the row
        // waits for an account load asked for since.
        bool unanswered = false;
    };

    void setupUi();
    // The closes of row's position that the session still awaits, sent
    // before the window opened: the row waits for their answers.
    void followCloses(int row);
    // close got no answer (its deadline passed, or its connection ended):
    // its row waits for the account.
    void answerLost(TradeRequest* close);
    // True while a close of row's position that this window waits for may
    // still be answered.
    bool closing(int row) const;
    // The row of the position close closes; -1 for none.
    int rowOf(const TradeRequest* close) const;
    // An account load's answer came: the rows that wait for one asked for
    // since learn whether their position is still held.
    void accountLoaded(quint64 ticket);
    void markUnanswered(int row);
    // True while the account lists the position of row with a quantity.
    bool stillHeld(int row) const;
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
    QVector<RowState> m_rows;
    // Account loads of this ticket and later were asked for after a row
    // went unanswered; 0 when no row waits for one.
    quint64 m_reloadFrom = 0;
    TradeAnswerWait* m_wait = nullptr;
    int mode = 0;
    QList<CPositionsDTO> positions;

    QTableWidget* table_Eqoder = nullptr;
    QLabel* Label_EqOderBuy = nullptr;
    QPushButton* Btn_AllEqOder = nullptr;
    QPushButton* Btn_CloseAllEqOder = nullptr;
};
