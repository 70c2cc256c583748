#pragma once

#include <QDialog>

namespace Ui {
class KelvoAnalystUi_MessageBox;
}

// The program's modal message box: a centred text, OK and optionally Cancel,
// in the program's own dialog frame and the button style of
// ":/res/colorbtn.qss".
class KelvoAnalystUi_MessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_MessageBox(QWidget* parent = nullptr);
    ~KelvoAnalystUi_MessageBox() override;

    // Without Cancel only the OK button shows.
    void setText(const QString& text, bool withCancel);

    // Shows a box modally over the window in use (the modal or active
    // window, else `parent`'s), so it stays above the window that asks, and
    // deletes it again; true when OK was pressed (Cancel, the close button,
    // Escape and closing give false).
    static bool ask(const QString& text, bool withCancel, QWidget* parent);

private:
    Ui::KelvoAnalystUi_MessageBox* ui;
};
