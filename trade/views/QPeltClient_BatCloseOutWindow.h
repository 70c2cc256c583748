#pragma once

#include "CPositionsDTO.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The batch close-out: the positions of one commodity and one direction,
// each row ticked, the closing price in large type, and on "批量平仓" one
// close order per ticked row through the session; each row shows its
// order's progress and result, and a closed row is unticked and disabled.
// A row whose order could not be sent says so and stays ticked, to be sent
// by the next press; the user is told at once.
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

    QTableWidget* table() const { return table_Eqoder; }

public slots:
    void RequestEqOder();
    void slot_UpdataPrice();
    void slot_addOrderResult(int result, QString clidoid);

private:
    void setupUi();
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
    int mode = 0;
    QList<CPositionsDTO> positions;

    QTableWidget* table_Eqoder = nullptr;
    QLabel* Label_EqOderBuy = nullptr;
    QPushButton* Btn_AllEqOder = nullptr;
    QPushButton* Btn_CloseAllEqOder = nullptr;
};
