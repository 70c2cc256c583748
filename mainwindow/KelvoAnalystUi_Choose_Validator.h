#pragma once

#include "KelvoAnalystUi_Choose.h"

#include <QValidator>

// Refuses a longer text while the result shown is empty: once a text has no
// matches, characters can be deleted but not added. The last accepted text
// is kept in the edit line's property "last".
class KelvoAnalystUi_Choose::Validator : public QValidator
{
    Q_OBJECT

public:
    Validator(KelvoAnalystUi_ChooseWidget* list, QLineEdit* lineEdit, QObject* parent);

    State validate(QString& input, int& pos) const override;

private:
    KelvoAnalystUi_ChooseWidget* m_list;
    QLineEdit* m_lineEdit;
};
