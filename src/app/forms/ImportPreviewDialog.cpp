/*
 * Shows the preview that compute_ gives for the selected mode and computes it again whenever the
 * mode changes, so preview() holds the result for the mode last selected. The constructor computes
 * once for Merge; setMode checks a radio, and the toggle of mergeRadio_ that follows brings the
 * recompute. Accepting only closes the dialog; nothing here applies the import.
 */
#include "app/forms/ImportPreviewDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tervano {

ImportPreviewDialog::ImportPreviewDialog(const QString& caption, const QString& fileName,
                                         Compute compute, QWidget* parent)
    : QDialog(parent), compute_(std::move(compute)) {
    setObjectName(QStringLiteral("frmImportPreview"));
    setWindowTitle(caption);
    setMinimumSize(560, 360);

    // Only the file's name is shown; the full path is in the tooltip.
    auto* file = new QLabel(QStringLiteral("File: %1").arg(QFileInfo(fileName).fileName()));
    file->setToolTip(fileName);
    mergeRadio_ =
        new QRadioButton(QStringLiteral("&Merge: update and add the codes the file lists, "
                                        "keep the others"));
    mergeRadio_->setObjectName(QStringLiteral("rbMerge"));
    replaceRadio_ =
        new QRadioButton(QStringLiteral("&Replace: keep only the codes the file lists"));
    replaceRadio_->setObjectName(QStringLiteral("rbReplace"));
    mergeRadio_->setChecked(true);
    // The group keeps the two radios exclusive, so exactly one mode is checked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(mergeRadio_);
    modes->addButton(replaceRadio_);
    // Only mergeRadio_ is connected: a switch either way toggles it, so each switch recomputes
    // once.
    connect(mergeRadio_, &QRadioButton::toggled, this, [this] { recompute(); });
    auto* modeBox = new QGroupBox(QStringLiteral("Import"));
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(mergeRadio_);
    modeLayout->addWidget(replaceRadio_);

    countsLabel_ = new QLabel;
    countsLabel_->setObjectName(QStringLiteral("lblCounts"));
    countsLabel_->setWordWrap(true);
    checkedLabel_ = new QLabel;
    checkedLabel_->setObjectName(QStringLiteral("lblChecked"));
    checkedLabel_->setWordWrap(true);

    rejectedGrid_ = new QTableWidget(0, 3);
    rejectedGrid_->setObjectName(QStringLiteral("gridRejected"));
    rejectedGrid_->setHorizontalHeaderLabels({QStringLiteral("Line"),
                                              QStringLiteral("Tervano Code"),
                                              QStringLiteral("Rejected because")});
    rejectedGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejectedGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejectedGrid_->verticalHeader()->hide();
    rejectedGrid_->horizontalHeader()->setStretchLastSection(true);
    rejectedGrid_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    importButton_ = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("btnImport"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is the default button, so Enter closes without importing.
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(modeBox);
    layout->addWidget(countsLabel_);
    layout->addWidget(checkedLabel_);
    layout->addWidget(new QLabel(QStringLiteral("Rows that are not imported:")));
    layout->addWidget(rejectedGrid_, 1);
    layout->addWidget(buttons);
    // The first compute fills the labels and grid before the dialog is shown, with Merge checked.
    recompute();
    resize(680, 420);
}

void ImportPreviewDialog::setMode(MappingImport::Mode mode) {
    (mode == MappingImport::Mode::Merge ? mergeRadio_ : replaceRadio_)->setChecked(true);
}

void ImportPreviewDialog::recompute() {
    preview_ = compute_(replaceRadio_->isChecked() ? MappingImport::Mode::Replace
                                                   : MappingImport::Mode::Merge);
    QString counts = QStringLiteral("%1 new, %2 changed, %3 unchanged, %4 rejected")
                         .arg(preview_.added)
                         .arg(preview_.changed)
                         .arg(preview_.unchanged)
                         .arg(preview_.rejected.size());
    // Removed rows only count for Replace, e.g. "2 new, 1 changed, 5 unchanged, 0 rejected, 3
    // removed."
    if (preview_.mode == MappingImport::Mode::Replace) {
        counts += QStringLiteral(", %1 removed").arg(preview_.removed);
    }
    countsLabel_->setText(counts + QLatin1Char('.'));
    // Tells whether compute_ could check the MYOB codes, as the preview reports it.
    checkedLabel_->setText(preview_.codesChecked
                               ? QStringLiteral("MYOB codes were checked against the company file.")
                               : QStringLiteral("MYOB is not connected: MYOB codes were not "
                                                "checked."));
    // Setting the row count to the new list drops rows left from the other mode's preview; the
    // table owns the items set into it.
    rejectedGrid_->setRowCount(static_cast<int>(preview_.rejected.size()));
    for (int row = 0; row < static_cast<int>(preview_.rejected.size()); ++row) {
        const MappingImport::Rejected& rejected = preview_.rejected.at(row);
        rejectedGrid_->setItem(row, 0, new QTableWidgetItem(QString::number(rejected.line)));
        rejectedGrid_->setItem(row, 1, new QTableWidgetItem(rejected.code));
        rejectedGrid_->setItem(row, 2,
                               new QTableWidgetItem(rejected.reasons.join(QStringLiteral("; "))));
    }
    // The line and code columns fit their text; the reasons column takes the rest of the width.
    rejectedGrid_->resizeColumnToContents(0);
    rejectedGrid_->resizeColumnToContents(1);
    rejectedGrid_->resizeRowsToContents();
    // With nothing to change, e.g. every row unchanged or rejected, Import stays disabled and only
    // Cancel is left.
    importButton_->setEnabled(preview_.changesSomething());
}

} // namespace tervano
