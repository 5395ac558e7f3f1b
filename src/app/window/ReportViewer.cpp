#include "app/window/ReportViewer.h"

#include "app/window/WindowDialogs.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tervano {

namespace {

void setUpA4(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

} // namespace

ReportViewer::ReportViewer(const QString& title, const QString& html, WindowDialogs& dialogs,
                           QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(title);
    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("txtReport"));
    // The report links nowhere; nothing in it may open anything.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setHtml(html);

    auto* buttons = new QDialogButtonBox;
    auto* printButton =
        buttons->addButton(QStringLiteral("Print..."), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    auto* pdfButton =
        buttons->addButton(QStringLiteral("Save as PDF..."), QDialogButtonBox::ActionRole);
    pdfButton->setObjectName(QStringLiteral("btnSavePdf"));
    auto* closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("btnCloseReport"));
    connect(printButton, &QPushButton::clicked, this, &ReportViewer::print);
    connect(pdfButton, &QPushButton::clicked, this, &ReportViewer::saveAsPdf);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
    resize(860, 740);
}

void ReportViewer::print() {
    QPrinter printer(QPrinter::HighResolution);
    setUpA4(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        browser_->document()->print(&printer);
    }
}

void ReportViewer::saveAsPdf() {
    const QString path =
        dialogs_.chooseSaveFile(this, QStringLiteral("Save as PDF"), QString(),
                                QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty()) {
        return;
    }
    if (!writePdf(path)) {
        dialogs_.error(this, QStringLiteral("The PDF file %1 cannot be written").arg(path));
    }
}

bool ReportViewer::writePdf(const QString& path) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpA4(printer);
    browser_->document()->print(&printer);
    return QFileInfo(path).size() > 0;
}

} // namespace tervano
