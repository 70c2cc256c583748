#pragma once

#include <QDialog>

class KelvoAnalystUi_ChooseWidget;
class QLineEdit;
class Ui_KelvoAnalystUi_NormalChoose;
class Ui_KelvoAnalystUi_QuickChoose;
class tMerp;

// The commodity chooser: an edit line over a result list that finds a
// commodity by any part of its code, its name or its name's pinyin
// initials. The quick form is a small frameless popup that the key agent
// opens over the main window and that opens the chosen commodity's
// time-sharing chart; it deletes itself when it is accepted or rejected,
// loses the focus or its text becomes empty. The normal form is a modal
// dialog with the program's own frame whose choice the caller reads with
// selectedMerp().
class KelvoAnalystUi_Choose : public QDialog
{
    Q_OBJECT

public:
    class Agent;
    class Validator;
    class DeleteOnFocusOut;

    KelvoAnalystUi_Choose(bool quick, QWidget* parent = nullptr);
    ~KelvoAnalystUi_Choose() override;

    // The commodity of the selected row, as the data pool holds it now; null
    // without a selection or once the pool was rebuilt.
    tMerp* selectedMerp() const;
    bool isQuick() const { return m_quick != nullptr; }
    QLineEdit* lineEdit() const { return m_lineEdit; }
    KelvoAnalystUi_ChooseWidget* list() const { return m_list; }

public slots:
    // Opens the chosen commodity's time-sharing chart, unless the chart page
    // shows that commodity alone already.
    void slot_Accepted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_lineEdit_textChanged(QString s);

private:
    Ui_KelvoAnalystUi_NormalChoose* m_normal = nullptr;
    Ui_KelvoAnalystUi_QuickChoose* m_quick = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    KelvoAnalystUi_ChooseWidget* m_list = nullptr;
    Validator* m_validator = nullptr;
};
