/*
 * Builds the quick chooser as a result list stacked over an edit line in one vertical layout on
 * the dialog.
 */
#include "Ui_KelvoAnalystUi_QuickChoose.h"

#include "KelvoAnalystUi_ChooseWidget.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

void Ui_KelvoAnalystUi_QuickChoose::setupUi(QDialog* dialog)
{
    // A name the caller has set beforehand is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("KelvoAnalystUi_QuickChoose"));
    dialog->resize(228, 223);
    dialog->setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // One pixel all round, so the widgets nearly fill the dialog.
    verticalLayout->setContentsMargins(1, 1, 1, 1);
    content = new KelvoAnalystUi_ChooseWidget(dialog);
    content->setObjectName(QStringLiteral("content"));
    verticalLayout->addWidget(content);
    lineEdit = new QLineEdit(dialog);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    verticalLayout->addWidget(lineEdit);
}
