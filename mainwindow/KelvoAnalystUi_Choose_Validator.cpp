#include "KelvoAnalystUi_Choose_Validator.h"

#include "KelvoAnalystUi_ChooseWidget.h"

#include <QLineEdit>

namespace {

const char kLastProperty[] = "last";

} // namespace

KelvoAnalystUi_Choose::Validator::Validator(KelvoAnalystUi_ChooseWidget* list, QLineEdit* lineEdit, QObject* parent)
    : QValidator(parent)
    , m_list(list)
    , m_lineEdit(lineEdit)
{
}

QValidator::State KelvoAnalystUi_Choose::Validator::validate(QString& input, int&) const
{
    // The rows tested are those shown, which may still be an earlier text's.
    const QString last = m_lineEdit->property(kLastProperty).toString();
    if (input.size() < last.size() || m_list->rowCount() > 0) {
        m_lineEdit->setProperty(kLastProperty, input);
        return Acceptable;
    }
    return Invalid;
}
