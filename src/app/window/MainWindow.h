#pragma once

#include <QMainWindow>

class QTabWidget;

namespace tervano {

class LinkSession;

// TfrmMYOBInterface: the main window. It owns nothing of the engine's state; it shows the
// session it is given.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(LinkSession& session, QWidget* parent = nullptr);

    void showSettingsTab();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LinkSession& session_;
    QTabWidget* pcMaster_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace tervano
