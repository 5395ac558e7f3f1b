#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTabWidget;

namespace tervano {

struct RunProgress;

// What the Process page shows of a posting run's progress: beside the module bar the batch's
// transactions done of its total, the rate and the time left; on the Process tab which batch
// of how many. The label keeps the last batch's counts after the run.
class RunProgressView final : public QObject {
public:
    RunProgressView(QTabWidget* tabs, int processTab, QObject* parent = nullptr);

    QLabel* label() const { return label_; }

    void show(const RunProgress& progress);
    void runStarted();
    void runEnded();

private:
    QTabWidget* tabs_;
    int processTab_;
    QString processTabText_; // the tab's own text, without the batch
    QLabel* label_;
};

} // namespace tervano
