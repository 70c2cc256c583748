/*
 * Builds the commodity chooser's widgets from top to bottom: the search row, the result list and
 * the button row, all held by one vertical layout on the dialog. The two buttons are wired
 * straight to the dialog's accept and reject; what typing or picking does is not connected here.
 */
#include "Ui_KelvoAnalystUi_NormalChoose.h"

#include "KelvoAnalystUi_ChooseWidget.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The list's border and its slim scroll bar without arrow buttons.
const char kListStyle[] = "#content{border:1px solid #7f9db9;}"
                          "QScrollBar:vertical{border:none;background:#b6b6b6;width:13px;margin:0px;}"
                          "QScrollBar::groove:vertical{background:#b6b6b6;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#b6b6b6;}"
                          "QScrollBar::handle:vertical{background:#767676;min-height:30px;}"
                          "QScrollBar::handle:vertical:hover{background:#7e7e7e;}"
                          "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;border:none;}";

// White on a ground dark enough to read it.
const char kOkStyle[] = "QPushButton{color:white;background:#3a96a4;border:none;padding:4px 18px;}"
                        "QPushButton:hover{background:#4bb0be;}"
                        "QPushButton:pressed{background:#31818e;}";

} // namespace

void Ui_KelvoAnalystUi_NormalChoose::setupUi(QDialog* dialog)
{
    // A name the caller has set beforehand is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("KelvoAnalystUi_NormalChoose"));
    dialog->resize(368, 337);
    dialog->setWindowTitle(QStringLiteral("品种选择"));

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    // Made without a parent because the dialog already has its one top-level layout; addLayout
    // below hands this row over to verticalLayout, which then owns it.
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label = new QLabel(QStringLiteral("品种选择"), dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("font: 75 11pt \"微软雅黑\";"));
    horizontalLayout_2->addWidget(label);
    lineEdit = new QLineEdit(dialog);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    horizontalLayout_2->addWidget(lineEdit);
    verticalLayout->addLayout(horizontalLayout_2);

    content = new KelvoAnalystUi_ChooseWidget(dialog);
    content->setObjectName(QStringLiteral("content"));
    // Expanding vertically lets the list take the extra height when the dialog grows beyond its
    // initial size.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The border rule selects by "#content", so it is lost if the object name set above changes.
    content->setStyleSheet(QString::fromLatin1(kListStyle));
    verticalLayout->addWidget(content);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(20);
    // The expanding spacer takes the spare width and pushes both buttons to the right; the layout
    // owns it.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pushButton_ok = new QPushButton(QStringLiteral("确定"), frame);
    m_pushButton_ok->setObjectName(QStringLiteral("m_pushButton_ok"));
    m_pushButton_ok->setStyleSheet(QString::fromLatin1(kOkStyle));
    horizontalLayout->addWidget(m_pushButton_ok);
    m_pushButton_ca = new QPushButton(QStringLiteral("取消"), frame);
    m_pushButton_ca->setObjectName(QStringLiteral("m_pushButton_ca"));
    horizontalLayout->addWidget(m_pushButton_ca);
    verticalLayout->addWidget(frame);

    // The dialog's result tells the two apart: accept ends it with QDialog::Accepted, reject with
    // QDialog::Rejected.
    QObject::connect(m_pushButton_ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(m_pushButton_ca, &QPushButton::clicked, dialog, &QDialog::reject);
}
