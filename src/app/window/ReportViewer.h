#pragma once

#include <QByteArray>
#include <QDialog>
#include <memory>

class QTextBrowser;
class QTextDocument;
class QPushButton;

namespace tervano {

class WindowDialogs;

// The posting report inside the program: the page as the report file shows it, to read, print
// or save as a PDF file (A4), and its figures to save as a CSV file for a spreadsheet.
class ReportViewer final : public QDialog {
    Q_OBJECT
public:
    ReportViewer(const QString& title, const QString& html, WindowDialogs& dialogs,
                 QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // The file name "Save as PDF" proposes (the report's own name, ending in .pdf).
    void setPdfName(const QString& name) { pdfName_ = name; }
    const QString& pdfName() const { return pdfName_; }
    // The report's figures as the CSV file holds them, and the name "Save as CSV" proposes;
    // without them the button stays disabled (a report written before they were kept).
    void setCsv(const QByteArray& fileBytes, const QString& name);
    // The buttons' work: print through the printer dialog; save as PDF where the user says.
    void print();
    void saveAsPdf();
    void saveAsCsv();
    // Writes the page as a PDF file; false when it cannot be written.
    bool writePdf(const QString& path) const;
    // The report laid out for an A4 page: at the page's own width, so that the tables share
    // that width as they do on screen and no column is squeezed below its words.
    std::unique_ptr<QTextDocument> documentForA4() const;

private:
    WindowDialogs& dialogs_;
    QTextBrowser* browser_ = nullptr;
    QString pdfName_;
    QPushButton* csvButton_ = nullptr;
    QByteArray csv_;
    QString csvName_;
};

} // namespace tervano
