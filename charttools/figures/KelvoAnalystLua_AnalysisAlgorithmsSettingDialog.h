#pragma once

#include "AnalysisAlgorithmStyleBoxes.h"

#include <QDialog>

#include <memory>

namespace Ui {
class KelvoAnalystLua_AnalysisAlgorithmsSettingDialog;
}
struct tAnalysisAlgorithmAttributes;

// The property dialog of a drawn figure: its name, description, pen colour,
// line style and width, and for the box and the ellipse its fill colour.
// A pool makes one and reuses it for every figure; the dialog writes into
// the record last loaded when the user accepts, and into nothing else.
class KelvoAnalystLua_AnalysisAlgorithmsSettingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsSettingDialog(QWidget* parent = nullptr);
    ~KelvoAnalystLua_AnalysisAlgorithmsSettingDialog() override;

    // Shows the record and makes it the one an accept writes into. The name
    // shown is the record's displayName(), which an empty name then keeps.
    void loadStyle(tAnalysisAlgorithmAttributes* record);
    // The record an accept would write into; null once forgotten.
    tAnalysisAlgorithmAttributes* record() const { return m_record; }
    // The record's figure is going: an accept writes nothing.
    void forget(const tAnalysisAlgorithmAttributes* record);

private slots:
    void changePropertySlot();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_AnalysisAlgorithmsSettingDialog)

    std::unique_ptr<Ui::KelvoAnalystLua_AnalysisAlgorithmsSettingDialog> ui;
    std::unique_ptr<AnalysisAlgorithmStyleBoxes> m_styleBoxes;
    tAnalysisAlgorithmAttributes* m_record = nullptr;
};
