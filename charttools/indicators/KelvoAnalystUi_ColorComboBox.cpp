#include "KelvoAnalystUi_ColorComboBox.h"

#include "ui_KelvoAnalystUi_ColorComboBox.h"

#include <QColorDialog>

KelvoAnalystUi_ColorComboBox::KelvoAnalystUi_ColorComboBox(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::KelvoAnalystUi_ColorComboBox)
{
    ui->setupUi(this);
    // The whole "#rrggbb" name shows.
    ui->lineEdit->setMinimumWidth(ui->lineEdit->fontMetrics().horizontalAdvance(QStringLiteral("#dddddd")) + 10);
}

KelvoAnalystUi_ColorComboBox::~KelvoAnalystUi_ColorComboBox() = default;

void KelvoAnalystUi_ColorComboBox::setColor(const QColor& colour)
{
    m_color = colour;
    const QString name = colour.name();
    ui->pushButton->setStyleSheet(QStringLiteral("background-color:") + name);
    ui->lineEdit->setText(name);
    ui->lineEdit->setCursorPosition(0);
}

void KelvoAnalystUi_ColorComboBox::on_lineEdit_editingFinished()
{
    QColor typed;
    typed.setNamedColor(ui->lineEdit->text());
    if (typed.isValid())
        setColor(typed);
    else
        ui->lineEdit->setText(m_color.name());
}

void KelvoAnalystUi_ColorComboBox::on_pushButton_clicked()
{
    const QColor picked = QColorDialog::getColor(m_color, this);
    if (picked.isValid())
        setColor(picked);
}
