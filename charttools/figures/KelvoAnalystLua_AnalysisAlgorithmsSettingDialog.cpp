#include "KelvoAnalystLua_AnalysisAlgorithmsSettingDialog.h"

#include "ui_KelvoAnalystLua_AnalysisAlgorithmsSettingDialog.h"

#include "tAnalysisAlgorithmAttributes.h"

namespace {

const int kBoxType = 9;
const int kEllipseType = 10;

} // namespace

KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::KelvoAnalystLua_AnalysisAlgorithmsSettingDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::KelvoAnalystLua_AnalysisAlgorithmsSettingDialog)
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->comboBox->resize(128, 22);
    // The line boxes are 75 pixels wide with their arrows, their lines drawn
    // 52 wide, so the colour box beside them shows every colour name whole.
    ui->comboBox_2->resize(52, 22);
    ui->comboBox_3->resize(52, 22);
    ui->checkBox->hide();
    m_styleBoxes.reset(new AnalysisAlgorithmStyleBoxes(ui->comboBox, ui->comboBox_2, ui->comboBox_3, ui->comboBox_4,
                                                       "KelvoAnalystLua_AnalysisAlgorithmsSettingDialog"));
    ui->comboBox_2->setFixedWidth(75);
    ui->comboBox_3->setFixedWidth(75);
    int longest = 0;
    for (int i = 0; i < ui->comboBox->count(); ++i)
        longest = qMax(longest, ui->comboBox->fontMetrics().horizontalAdvance(ui->comboBox->itemText(i)));
    // Room for the swatch and the arrow besides the text.
    ui->comboBox->setMinimumWidth(longest + ui->comboBox->iconSize().width() + 48);
    // One connection for the dialog's life: each accept writes once, into
    // the record loaded last.
    connect(this, &QDialog::accepted, this, &KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::changePropertySlot);
}

KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::~KelvoAnalystLua_AnalysisAlgorithmsSettingDialog() = default;

void KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::loadStyle(tAnalysisAlgorithmAttributes* record)
{
    m_record = record;
    if (!record)
        return;
    ui->lineEdit->setText(record->displayName());
    ui->lineEdit_2->setText(record->description);
    m_styleBoxes->show(*record);
    const bool filled = record->type == kBoxType || record->type == kEllipseType;
    ui->label_4->setVisible(filled);
    ui->comboBox_4->setVisible(filled);
}

void KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::forget(const tAnalysisAlgorithmAttributes* record)
{
    if (m_record == record)
        m_record = nullptr;
}

void KelvoAnalystLua_AnalysisAlgorithmsSettingDialog::changePropertySlot()
{
    if (!m_record)
        return;
    m_record->name = ui->lineEdit->text();
    m_record->description = ui->lineEdit_2->text();
    // The fill is written for every figure, also while its row is hidden.
    m_styleBoxes->write(m_record);
}
