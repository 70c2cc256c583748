#include "KelvoAnalystUi_ColorComboBox.h"

#include "ui_KelvoAnalystUi_ColorComboBox.h"

#include <QColorDialog>

KelvoAnalystUi_ColorComboBox::KelvoAnalystUi_ColorComboBox(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::KelvoAnalystUi_ColorComboBox)
{
    ui->setupUi(this);
    // A border of its own leaves the swatch to the style sheet alone: the
    // platform's button would paint its colour as a pale bevel.
    setStyleSheet(QStringLiteral("QPushButton#pushButton{border:1px solid #808080;}"));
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
