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

    auto* file = new QLabel(QStringLiteral("File: %1").arg(QFileInfo(fileName).fileName()));
    file->setToolTip(fileName);
    rbMerge_ = new QRadioButton(QStringLiteral("&Merge: update and add the codes the file lists, "
                                               "keep the others"));
    rbMerge_->setObjectName(QStringLiteral("rbMerge"));
    rbReplace_ = new QRadioButton(QStringLiteral("&Replace: keep only the codes the file lists"));
    rbReplace_->setObjectName(QStringLiteral("rbReplace"));
    rbMerge_->setChecked(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbMerge_);
    modes->addButton(rbReplace_);
    connect(rbMerge_, &QRadioButton::toggled, this, [this] { recompute(); });
    auto* modeBox = new QGroupBox(QStringLiteral("Import"));
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(rbMerge_);
    modeLayout->addWidget(rbReplace_);

    lblCounts_ = new QLabel;
    lblCounts_->setObjectName(QStringLiteral("lblCounts"));
    lblCounts_->setWordWrap(true);
    lblChecked_ = new QLabel;
    lblChecked_->setObjectName(QStringLiteral("lblChecked"));
    lblChecked_->setWordWrap(true);

    gridRejected_ = new QTableWidget(0, 3);
    gridRejected_->setObjectName(QStringLiteral("gridRejected"));
    gridRejected_->setHorizontalHeaderLabels({QStringLiteral("Line"),
                                              QStringLiteral("Tervano Code"),
                                              QStringLiteral("Rejected because")});
    gridRejected_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRejected_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridRejected_->verticalHeader()->hide();
    gridRejected_->horizontalHeader()->setStretchLastSection(true);
    gridRejected_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    btnImport_ = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    btnImport_->setObjectName(QStringLiteral("btnImport"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(modeBox);
    layout->addWidget(lblCounts_);
    layout->addWidget(lblChecked_);
    layout->addWidget(new QLabel(QStringLiteral("Rows that are not imported:")));
    layout->addWidget(gridRejected_, 1);
    layout->addWidget(buttons);
    recompute();
    resize(680, 420);
}

void ImportPreviewDialog::setMode(MappingImport::Mode mode) {
    (mode == MappingImport::Mode::Merge ? rbMerge_ : rbReplace_)->setChecked(true);
}

void ImportPreviewDialog::recompute() {
    preview_ = compute_(rbReplace_->isChecked() ? MappingImport::Mode::Replace
                                                : MappingImport::Mode::Merge);
    QString counts = QStringLiteral("%1 new, %2 changed, %3 unchanged, %4 rejected")
                         .arg(preview_.added)
                         .arg(preview_.changed)
                         .arg(preview_.unchanged)
                         .arg(preview_.rejected.size());
    if (preview_.mode == MappingImport::Mode::Replace) {
        counts += QStringLiteral(", %1 removed").arg(preview_.removed);
    }
    lblCounts_->setText(counts + QLatin1Char('.'));
    lblChecked_->setText(preview_.codesChecked
                             ? QStringLiteral("MYOB codes were checked against the company file.")
                             : QStringLiteral("MYOB is not connected: MYOB codes were not "
                                              "checked."));
    gridRejected_->setRowCount(static_cast<int>(preview_.rejected.size()));
    for (int row = 0; row < static_cast<int>(preview_.rejected.size()); ++row) {
        const MappingImport::Rejected& rejected = preview_.rejected.at(row);
        gridRejected_->setItem(row, 0, new QTableWidgetItem(QString::number(rejected.line)));
        gridRejected_->setItem(row, 1, new QTableWidgetItem(rejected.code));
        gridRejected_->setItem(row, 2,
                               new QTableWidgetItem(rejected.reasons.join(QStringLiteral("; "))));
    }
    gridRejected_->resizeColumnToContents(0);
    gridRejected_->resizeColumnToContents(1);
    gridRejected_->resizeRowsToContents();
    btnImport_->setEnabled(preview_.changesSomething());
}

} // namespace tervano
