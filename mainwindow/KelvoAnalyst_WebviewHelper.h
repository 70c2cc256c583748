#pragma once

#include <QObject>
#include <QUrl>

// Opens the links that the information page delegates outside the program,
// through the platform launcher. Only http and https links are handed on;
// any other is dropped with a debug line. A link no browser opens is told
// in a box over the page's window (the helper's parent).
class KelvoAnalyst_WebviewHelper : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_WebviewHelper(QObject* parent = nullptr);

public slots:
    void slot_LinkClicked(const QUrl& url);
};
