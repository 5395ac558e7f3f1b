#pragma once

#include <QDialog>

class QTextBrowser;
class QPushButton;

namespace tervano {

class WindowDialogs;

// The posting report inside the program: the page as the report file shows it, to read, print
// or save as a PDF file (A4).
class ReportViewer final : public QDialog {
    Q_OBJECT
public:
    ReportViewer(const QString& title, const QString& html, WindowDialogs& dialogs,
                 QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // The buttons' work: print through the printer dialog; save as PDF where the user says.
    void print();
    void saveAsPdf();
    // Writes the page as a PDF file; false when it cannot be written.
    bool writePdf(const QString& path) const;

private:
    WindowDialogs& dialogs_;
    QTextBrowser* browser_ = nullptr;
};

} // namespace tervano
