#include "app/window/MainWindow.h"

#include "app/LinkSession.h"
#include "platform/FileVersion.h"

#include <QLabel>
#include <QTabWidget>

namespace tervano {

MainWindow::MainWindow(LinkSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session) {
    setWindowTitle(QStringLiteral("Tervano - MYOB Accounting Link"));
    setMinimumSize(708, 580);
    pcMaster_ = new QTabWidget(this);
    pcMaster_->addTab(new QLabel(QStringLiteral("There are [] files waiting to be processed")),
                      QStringLiteral("Process"));
    pcMaster_->addTab(new QWidget, QStringLiteral("Mapping"));
    pcMaster_->addTab(new QWidget, QStringLiteral("Configuration Settings"));
    setCentralWidget(pcMaster_);
}

void MainWindow::showSettingsTab() {
    pcMaster_->setCurrentIndex(2);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    FileVersion version;
    if (ReadFileProductVersion(QString(), version)) {
        setWindowTitle(windowTitle() + QStringLiteral("    ") + programVersionCaption(version));
    }
    session_.FormShow();
}

} // namespace tervano
