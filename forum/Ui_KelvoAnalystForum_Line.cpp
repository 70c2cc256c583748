#include "Ui_KelvoAnalystForum_Line.h"

#include "KelvoAnalystUi_ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

void Ui_KelvoAnalystForum_Line::setupUi(QWidget* row)
{
    if (row->objectName().isEmpty())
        row->setObjectName(QStringLiteral("KelvoAnalystForum_Line"));
    row->resize(420, 28);
    row->setMinimumHeight(28);
    // A title's width does not widen the panel: the row takes the panel's.
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(row);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);
    const QMargins margins = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(margins.left(), 0, margins.right(), 0);
    const auto label = [row](const char* name) {
        auto* lab = new QLabel(row);
        lab->setObjectName(QLatin1String(name));
        return lab;
    };
    lab0 = label("lab0");
    lab1 = new KelvoAnalystUi_ElidedLabel(row);
    lab1->setObjectName(QStringLiteral("lab1"));
    // The title takes the row's free width; only what does not fit is cut.
    lab1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lab2 = label("lab2");
    lab3 = label("lab3");
    horizontalLayout->addWidget(lab0);
    horizontalLayout->addWidget(lab1, 1);
    horizontalLayout->addWidget(lab2);
    horizontalLayout->addWidget(lab3);
}
