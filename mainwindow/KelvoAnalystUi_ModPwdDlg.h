#pragma once

#include "Ui_KelvoAnalystUi_ModPwdDlg.h"

#include <QDialog>
#include <QPoint>

// Changes the password of the market-data login over the current login link:
// the old password and the new one twice, checked here, sent as cmd 107,
// the server's answer shown in the program's message box. The dialog is
// bound to the link that is connected when it is built; a link made later
// answers nobody. GUI thread only.
class KelvoAnalystUi_ModPwdDlg : public QDialog
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_ModPwdDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    Ui_KelvoAnalystUi_ModPwdDlg* form() { return &m_ui; }

protected:
    // The frameless dialog moves while the left button alone drags it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private slots:
    void slot_OnBtnCancelClicked();
    void slot_OnBtnOkClicked();
    // The server's "rst": 0 changed, 3 the old password is wrong.
    void slot_ModPwdMsg(int nRst);

private:
    void showBox(const QString& text);

    Ui_KelvoAnalystUi_ModPwdDlg m_ui;
    bool m_dragging = false;
    QPoint m_lastPosition;
    // The new password of the request sent last.
    QString m_sentPassword;
};
