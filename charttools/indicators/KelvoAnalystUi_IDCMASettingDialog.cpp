/*
 * Streams a table of five rows, each a check box, a spin box and a colour field, one row after
 * another. Both directions walk the same list from rowsOf, so the row order cannot differ between
 * them; the field order within a row is written out in each. The agent differs per kind only in
 * the window title it sets.
 */
#include "KelvoAnalystUi_IDCMASettingDialog.h"

#include "ui_KelvoAnalystUi_IDCMASettingDialog.h"

#include "IndicantBlobFields.h"

#include <QDataStream>

namespace {

const char* const kTitles[] = {"MA 移动平均线设置", "HMA 高移动平均线设置", "LMA 低移动平均线设置"};

// Borrowed pointers: the widgets belong to the form.
struct Row
{
    QCheckBox* shown;
    QSpinBox* period;
    KelvoAnalystUi_ColorComboBox* colour;
};

QVector<Row> rowsOf(const Ui::KelvoAnalystUi_IDCMASettingDialog& ui)
{
    return {{ui.cob1, ui.sp1, ui.c1},
            {ui.cob2, ui.sp2, ui.c2},
            {ui.cob3, ui.sp3, ui.c3},
            {ui.cob4, ui.sp4, ui.c4},
            {ui.cob5, ui.sp5, ui.c5}};
}

} // namespace

KelvoAnalystUi_IDCMASettingDialog::Agent::Agent(int mode)
    : m_mode(mode)
{
}

KelvoAnalystLua_IndicantConfigDialog* KelvoAnalystUi_IDCMASettingDialog::Agent::create()
{
    auto* dialog = new KelvoAnalystUi_IDCMASettingDialog;
    // A mode outside 0 to 2 keeps the title the form gave.
    if (m_mode >= 0 && m_mode < int(sizeof kTitles / sizeof *kTitles))
        dialog->setWindowTitle(QString::fromUtf8(kTitles[m_mode]));
    return dialog;
}

KelvoAnalystUi_IDCMASettingDialog::KelvoAnalystUi_IDCMASettingDialog(QWidget* parent, Qt::WindowFlags flags)
    : KelvoAnalystLua_IndicantConfigDialog(parent, flags)
    , ui(new Ui::KelvoAnalystUi_IDCMASettingDialog)
{
    ui->setupUi(this);
}

KelvoAnalystUi_IDCMASettingDialog::~KelvoAnalystUi_IDCMASettingDialog() = default;

void KelvoAnalystUi_IDCMASettingDialog::readParams(QDataStream& in)
{
    for (const Row& row : rowsOf(*ui)) {
        // Checked per row, so a blob of 54 bytes fills two rows and leaves the other three
        // untouched.
        if (in.atEnd())
            return;
        const QColor colour = IndicantBlobFields::readColor(in);
        const int period = IndicantBlobFields::readPeriod(in);
        const double shown = IndicantBlobFields::readNumber(in);
        row.period->setValue(period);
        row.shown->setChecked(shown == 1.0);
        row.colour->setColor(colour);
    }
}

void KelvoAnalystUi_IDCMASettingDialog::writeParams(QDataStream& out) const
{
    for (const Row& row : rowsOf(*ui))
        out << row.colour->color() << double(row.period->value()) << (row.shown->isChecked() ? 1.0 : 0.0);
}
