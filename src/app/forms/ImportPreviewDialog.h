#pragma once

#include "mapping/MappingImport.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tervano {

// What a CSV import would do, shown before anything changes: merge or replace, the counts of
// new, changed, unchanged, removed and rejected rows, and each rejected row with its reasons.
// "Import" confirms; closing any other way changes nothing.
class ImportPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    using Compute = std::function<MappingImport::Preview(MappingImport::Mode)>;

    ImportPreviewDialog(const QString& caption, const QString& fileName, Compute compute,
                        QWidget* parent = nullptr);

    // The outcome for the mode chosen when the dialog closed.
    const MappingImport::Preview& preview() const { return preview_; }
    void setMode(MappingImport::Mode mode);

private:
    void recompute();

    Compute compute_;
    MappingImport::Preview preview_;
    QRadioButton* mergeRadio_ = nullptr;
    QRadioButton* replaceRadio_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    QLabel* checkedLabel_ = nullptr;
    QTableWidget* rejectedGrid_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

} // namespace tervano
