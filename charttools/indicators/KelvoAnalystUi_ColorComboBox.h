#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

namespace Ui {
class KelvoAnalystUi_ColorComboBox;
}

// The colour field of the indicator setting dialogs: a swatch that shows the
// colour and opens the colour dialog, beside the colour's "#rrggbb" name.
// Neither takes the keyboard focus. The colour starts invalid.
class KelvoAnalystUi_ColorComboBox : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_ColorComboBox(QWidget* parent = nullptr);
    ~KelvoAnalystUi_ColorComboBox() override;

    // Makes the colour current and shows it; an invalid one shows as
    // "#000000" and stays invalid.
    void setColor(const QColor& colour);
    const QColor& color() const { return m_color; }

private slots:
    // A name that names no colour puts the current one back.
    void on_lineEdit_editingFinished();
    void on_pushButton_clicked();

private:
    Q_DISABLE_COPY(KelvoAnalystUi_ColorComboBox)

    QColor m_color;
    std::unique_ptr<Ui::KelvoAnalystUi_ColorComboBox> ui;
};
