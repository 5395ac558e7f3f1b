#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QPushButton;
class QWidget;

namespace tervano {

class BatchInspection;
class LinkSession;
class WindowDialogs;

// The developer tools of FULLDEBUG: stand-alone validation of a batch, its journals read and
// saved, a batch read, the staging database filled from the pending folder. Each asks for what
// it works on and runs through the window, which locks the run controls meanwhile; a cancelled
// dialog, or "Save Journals" before "load Jou", does nothing.
class DeveloperTools final : public QObject {
public:
    using RunTool = std::function<void(const std::function<void()>& tool)>;

    // Dialogs show over window, which the tools' lifetime follows.
    DeveloperTools(LinkSession& session, WindowDialogs& dialogs, QWidget* window, RunTool runTool);
    ~DeveloperTools() override;

    // The buttons for the window's button column, shown only with FULLDEBUG.
    const QList<QPushButton*>& buttons() const { return buttons_; }

    void validateChosenBatch();
    void loadJournals();
    void saveJournals();
    void readBatchFile();
    void fillStagingDatabase();

private:
    // One batch file from the pending folder, or empty when the user cancelled.
    QString chooseBatchFile();

    LinkSession& session_;
    WindowDialogs& dialogs_;
    QWidget* window_;
    RunTool runTool_;
    std::unique_ptr<BatchInspection> inspection_; // keeps what "load Jou" read
    bool journalsLoaded_ = false;
    QList<QPushButton*> buttons_;
};

} // namespace tervano
