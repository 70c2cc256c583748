/*
 * Builds the message page in one pass: a left column whose layout stays empty here for the
 * channels, and a scrolling content view beside it. Parents, layouts and the scroll area tie the
 * widgets to the form, which deletes them with itself; this class only keeps plain pointers to
 * them. Call setupUi once on a form, before using a pointer, since they are null until then.
 */
#include "Ui_KelvoMessageForm.h"

#include "KelvoAnalystUi_ElidedLabel.h"

#include "KelvoMessageUiParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

void Ui_KelvoMessageForm::setupUi(QWidget* form)
{
    // A name the caller has already given the form is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KelvoMessageForm"));
    form->resize(753, 446);
    form->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    list = new QFrame(form);
    list->setObjectName(QStringLiteral("list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setFrameShadow(QFrame::Plain);
    // The minimum prevails over the smaller maximum: 340 pixels.
    list->setMaximumWidth(220);
    list->setMinimumWidth(340);
    listLayout = new QVBoxLayout(list);
    listLayout->setSpacing(0);
    listLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addWidget(list);

    scrollArea = new QScrollArea(form);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The contents follow the viewport's size, so the geometry set below is only a starting size.
    scrollArea->setWidgetResizable(true);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 410, 443));
    auto* contentsLayout = new QVBoxLayout(scrollAreaWidgetContents);
    contentsLayout->setContentsMargins(33, 6, 35, 1);

    fcontainer = new QWidget(scrollAreaWidgetContents);
    fcontainer->setObjectName(QStringLiteral("fcontainer"));
    auto* containerLayout = new QVBoxLayout(fcontainer);
    ftitle = new KelvoAnalystUi_ElidedLabel(fcontainer);
    ftitle->setObjectName(QStringLiteral("ftitle"));
    ftitle->setAlignment(Qt::AlignCenter);
    // The title's width does not widen the page.
    ftitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ftitle->setText(QStringLiteral("TextLabel"));
    containerLayout->addWidget(ftitle);
    ftime = new QLabel(fcontainer);
    ftime->setObjectName(QStringLiteral("ftime"));
    ftime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    containerLayout->addWidget(ftime);
    line = KelvoMessageUiParts::sunkenLine(fcontainer, "line");
    containerLayout->addWidget(line);
    fcontent = new QTextEdit(fcontainer);
    fcontent->setObjectName(QStringLiteral("fcontent"));
    fcontent->setFrameShape(QFrame::NoFrame);
    // No sideways scrolling, so the wrap mode below has to keep long text within the view.
    fcontent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fcontent->setUndoRedoEnabled(false);
    // The body is for display only: it can't be selected or edited, and its links don't react to
    // clicks.
    fcontent->setTextInteractionFlags(Qt::NoTextInteraction);
    // A long word breaks at the page's edge instead of running off it.
    fcontent->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    containerLayout->addWidget(fcontent);
    contentsLayout->addWidget(fcontainer);

    line_2 = KelvoMessageUiParts::sunkenLine(scrollAreaWidgetContents, "line_2");
    contentsLayout->addWidget(line_2);

    // The row creates both buttons and returns them through the last two arguments.
    widget = KelvoMessageUiParts::navigationRow(scrollAreaWidgetContents, 40, &btn_prev, &btn_next);
    QLayout* buttons = widget->layout();
    // Only the top and bottom margins change, to 1 and 5; the sides stay as the row set them.
    buttons->setContentsMargins(buttons->contentsMargins().left(), 1, buttons->contentsMargins().right(), 5);
    contentsLayout->addWidget(widget);

    // Called once the layout is in place: a layout added after setWidget would leave the contents
    // invisible.
    scrollArea->setWidget(scrollAreaWidgetContents);
    horizontalLayout->addWidget(scrollArea);

    // Comes last, because it only connects children that already exist, matching slots by object
    // name.
    QMetaObject::connectSlotsByName(form);
}
