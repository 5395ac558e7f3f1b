/*
 * Shows an HTML report in a dialog, in a browser that opens no links, with buttons to print it,
 * save it as an A4 PDF file, or save the CSV bytes handed in through setCsv. Printing and PDF
 * writing both go through documentForA4, which clones the browser's document and paginates the
 * clone at the A4 printable area converted into the screen's layout units. WindowDialogs supplies
 * the file choosers and reports every failure. The CSV button stays disabled until setCsv gives it
 * non-empty bytes.
 */
#include "app/window/ReportViewer.h"

#include "app/window/WindowDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tervano {

namespace {

// A4 portrait with 15 mm margins on every side. The printer set-up and the clone's page size both
// read this, so they agree on the printable area.
QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

void setUpA4(QPrinter& printer) {
    printer.setPageLayout(a4());
}

constexpr qreal kMillimetresPerInch = 25.4;

// The resolution a document without a paint device is laid out at (the screen's), which
// printing scales from.
qreal layoutDpi() {
    // With no primary screen the usual 96 dots per inch is assumed.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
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
        buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    auto* pdfButton =
        buttons->addButton(QStringLiteral("Save as P&DF..."), QDialogButtonBox::ActionRole);
    pdfButton->setObjectName(QStringLiteral("btnSavePdf"));
    csvButton_ =
        buttons->addButton(QStringLiteral("Save as &CSV..."), QDialogButtonBox::ActionRole);
    csvButton_->setObjectName(QStringLiteral("btnSaveCsv"));
    // Enabled only by setCsv, and only when the bytes it is given are not empty.
    csvButton_->setEnabled(false);
    csvButton_->setToolTip(
        QStringLiteral("The journal lines by account and every entry posted, for a spreadsheet"));
    auto* closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("btnCloseReport"));
    connect(printButton, &QPushButton::clicked, this, &ReportViewer::print);
    connect(pdfButton, &QPushButton::clicked, this, &ReportViewer::saveAsPdf);
    connect(csvButton_, &QPushButton::clicked, this, &ReportViewer::saveAsCsv);
    // The Close button emits rejected, so closing goes through reject like the window's own close.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives all spare height to the report.
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
    resize(860, 740);
}

void ReportViewer::print() {
    QPrinter printer(QPrinter::HighResolution);
    // The printer is set to A4 before the dialog opens, so the dialog starts from that page and
    // the user can still change it.
    setUpA4(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        documentForA4()->print(&printer);
    }
}

void ReportViewer::saveAsPdf() {
    // With no PDF name set, an empty proposal leaves the starting point to chooseSaveFile;
    // otherwise the name is proposed in the user's Documents folder.
    const QString path = dialogs_.chooseSaveFile(
        this, QStringLiteral("Save as PDF"),
        pdfName_.isEmpty()
            ? QString()
            : QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath(pdfName_),
        QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) {
        return;
    }
    if (!writePdf(path)) {
        dialogs_.error(this, QStringLiteral("The PDF file %1 cannot be written").arg(path));
    }
}

void ReportViewer::setCsv(const QByteArray& fileBytes, const QString& name) {
    csv_ = fileBytes;
    csvName_ = name;
    csvButton_->setEnabled(!csv_.isEmpty());
}

void ReportViewer::saveAsCsv() {
    // Guards a call made while the button is disabled.
    if (csv_.isEmpty()) {
        return;
    }
    const QString path = dialogs_.chooseSaveFile(
        this, QStringLiteral("Save as CSV"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(csvName_),
        QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty()) {
        return;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv_) != csv_.size() || !file.commit()) {
        dialogs_.error(this, QStringLiteral("The CSV file %1 cannot be written: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

bool ReportViewer::writePdf(const QString& path) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpA4(printer);
    documentForA4()->print(&printer);
    // QTextDocument::print returns nothing, so success is judged by the written file having a size
    // above zero.
    return QFileInfo(path).size() > 0;
}

std::unique_ptr<QTextDocument> ReportViewer::documentForA4() const {
    // Printing the viewer's own document lays it out again at the printer's resolution, where
    // the tables came out squeezed; a copy paginated at the page's size in layout units is
    // printed as laid out, only scaled.
    std::unique_ptr<QTextDocument> page(browser_->document()->clone());
    // A4 is 210 by 297 mm; without the margins that leaves 180 by 267 mm. At 96 dpi this becomes
    // 180 / 25.4 × 96 ≈ 680.3 by 267 / 25.4 × 96 ≈ 1009.1 layout units.
    const QSizeF area = a4().paintRect(QPageLayout::Millimeter).size();
    page->setPageSize(area * (layoutDpi() / kMillimetresPerInch));
    return page;
}

} // namespace tervano
