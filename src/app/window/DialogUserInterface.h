#pragma once

#include "common/UserInterface.h"

#include <QPointer>

class QWidget;
class QProgressDialog;

namespace tervano {

// The interactive answer to the engine: message boxes and a small progress window.
class DialogUserInterface final : public UserInterface {
public:
    explicit DialogUserInterface(QWidget* parent = nullptr) : parent_(parent) {}
    ~DialogUserInterface() override;

    void setParent(QWidget* parent) { parent_ = parent; }
    void setShowSettingsTab(std::function<void()> show) { showSettingsTab_ = std::move(show); }

    void ShowInformation(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& question, const QString& backgroundText) override;
    void AddToBackgroundLog(const QString&) override {}
    void ShowProgress(const QString& caption, int maximum, bool cancellable) override;
    void ShowWait(const QString& caption) override;
    bool StepProgress(int position) override;
    void SetProgressCaption(const QString& caption, bool withHint) override;
    void HideProgress() override;
    void PumpEvents() override;
    void ShowSettingsTab() override;
    void RequestQuit() override;
    bool isBackground() const override { return false; }

private:
    QWidget* parent_;
    QPointer<QProgressDialog> progress_;
    bool canCancel_ = false;
    std::function<void()> showSettingsTab_;
};

} // namespace tervano
