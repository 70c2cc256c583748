#pragma once

#include <QPushButton>

class QPixmap;

// A title-bar button: the push button as its style sheet draws it, with an
// image over it taken from the properties "ico" (normal) and "icoh" (under
// the cursor), centred and lifted 6 pixels above the caption. The images are
// read on the first paint.
class KelvoAnalystUi_TitleBtn : public QPushButton
{
public:
    explicit KelvoAnalystUi_TitleBtn(QWidget* parent = nullptr);
    ~KelvoAnalystUi_TitleBtn() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_normal = nullptr;
    QPixmap* m_hover = nullptr;
};
