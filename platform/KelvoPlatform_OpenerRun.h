#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QProcess;

// One run of an opener program for one page, its output thrown away. An
// opener that ends with an error while the run is young (no browser behind
// it, a browser that could not start) did not open the page: `gaveUp` is
// called then, once; a later end is the browser's own and says nothing.
// The opener runs as a job of a shell of its own, and only the shell is
// the program's child: the program's end, which ends the watch, leaves the
// opener and the browser it became running. The run goes when the opener
// ends, once `gaveUp` was called where it is, else with the application:
// nothing is called after the run is gone.
class KelvoPlatform_OpenerRun final : public QObject
{
public:
    // Within this time an opener's failure is the page's.
    static constexpr int kYoungMs = 30000;
    // Each run, a child of the application, goes by this name.
    static constexpr const char* kObjectName = "KelvoPlatform_OpenerRun";

    // Starts `program` with the one argument `argument`; false (and nothing
    // called) when there is no application to watch it in.
    static bool start(const QString& program, const QString& argument, const std::function<void()>& gaveUp,
                      int youngMs = kYoungMs);

    ~KelvoPlatform_OpenerRun() override;

private:
    KelvoPlatform_OpenerRun(const std::function<void()>& gaveUp, int youngMs, QObject* parent);
    void ended(bool failed);

    QProcess* m_shell;
    std::function<void()> m_gaveUp;
    int m_youngMs;
    QElapsedTimer m_age;
    bool m_ended = false;
};
