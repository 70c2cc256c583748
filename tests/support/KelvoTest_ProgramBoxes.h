#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// Stands for the program's message box where only code below the shell
// runs (the libraries, LEAN tests): published as the application's box
// helper while it exists, it records every box shown through
// ProgramMessageBox (text, Cancel, the window it goes over) and answers at
// once with the default answer.
class KelvoTest_ProgramBoxes : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString text;
        bool withCancel = false;
        QPointer<QWidget> over;
    };

    explicit KelvoTest_ProgramBoxes(bool answer = true);
    ~KelvoTest_ProgramBoxes() override;

    QList<Box> boxes() const { return m_boxes; }
    QStringList texts() const;

    // As the program's helper is called.
    Q_INVOKABLE bool showMessage(const QString& text, bool withCancel, QWidget* over);

private:
    bool m_answer;
    QList<Box> m_boxes;
};
