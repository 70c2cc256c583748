#pragma once

#include "KelvoAnalystUi_MessageBoxRunner.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class KelvoAnalystUi_MessageBoxHelper;
class QWidget;

// Stands in for the program's message box while it exists: every box the
// message box helper would show is recorded (text, whether it had Cancel,
// its parent window) and answered at once, with the queued answers first and
// then the default one. A hook, when set, runs while the box counts as open,
// so a test can nest further boxes or look around meanwhile.
//
//   KelvoTest_MessageBoxRecorder boxes(false);
//   ... code that asks the user ...
//   QCOMPARE(boxes.texts(), QStringList{"是否确定退出？"});
class KelvoTest_MessageBoxRecorder : public KelvoAnalystUi_MessageBoxRunner
{
public:
    struct Box
    {
        QString text;
        bool withCancel = false;
        QWidget* parent = nullptr;
    };

    explicit KelvoTest_MessageBoxRecorder(bool defaultAnswer = true);
    ~KelvoTest_MessageBoxRecorder();

    void setDefaultAnswer(bool answer) { m_defaultAnswer = answer; }
    // Answers for the next boxes, in order.
    void queueAnswers(const QList<bool>& answers) { m_queued += answers; }
    void setOnShow(const std::function<void(const Box&)>& hook) { m_onShow = hook; }

    QList<Box> boxes() const { return m_boxes; }
    int count() const { return m_boxes.size(); }
    QStringList texts() const;

    bool run(const QString& text, bool withCancel, QWidget* parent) override;

    // Publishes a helper as the main window does, for code that finds the
    // box through the application property; it goes with the recorder.
    void publishHelper();

private:
    std::unique_ptr<KelvoAnalystUi_MessageBoxHelper> m_helper;
    bool m_defaultAnswer;
    QList<bool> m_queued;
    QList<Box> m_boxes;
    std::function<void(const Box&)> m_onShow;
};
