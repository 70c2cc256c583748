#pragma once

#include <QString>

// The style texts the order dialogs share.

// An order button drawn with four border images: normal, hover, pressed and
// disabled.
QString orderButtonSheet(const QString& normal, const QString& hover, const QString& pressed, const QString& disabled);
// The same with the plug-in's images ":/images/" + stem + suffix + ".png".
QString orderButtonSheet(const char* stem, const char* normal, const char* hover, const char* pressed,
                         const char* disabled);
// The sync check box's own indicator images.
QString orderCheckBoxSheet();
// A grey-bordered combo box with the trade drop-down images.
QString orderComboBoxSheet();
// The spin boxes' arrow images.
QString orderSpinBoxSheet();
// The photo button: its caption is in its images.
QString orderPhotoButtonSheet();
