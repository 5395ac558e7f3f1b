/*
 * Batch::atPath and Batch::inFolder split a file's place and name into folder, name, batch number
 * and prefix. batchContainerFields holds the container's fields in one fixed order, built once.
 * batchContainerTables and newBatchContainer reuse that list, so a table's position there is its
 * field index in the container.
 */
#include "intake/BatchFile.h"

#include <QDir>
#include <QFileInfo>

namespace tervano {

namespace {

// Cuts at the last point only: "a.b.dat" gives "a.b", and a name without a point comes back whole.
QString withoutExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QList<FieldDef> makeContainerFields() {
    struct Entry {
        const char* name;
        FieldType type;
    };
    // Memo or blob as the ERP declares each field; both carry the stream's bytes.
    constexpr Entry kEntries[] = {
        {"FINANCIALSUPPLIERS", FieldType::Blob},
        {"FINANCIALAPPLYDEPOSIT", FieldType::Memo},
        {"FINANCIALAPPLYPAYMENT", FieldType::Memo},
        {"FINANCIALASSYISSUES", FieldType::Blob},
        {"FINANCIALASSYRECEIPTS", FieldType::Blob},
        {"FINANCIALASSYWIPVAR", FieldType::Blob},
        {"FINANCIALBANKDEPOSITS", FieldType::Memo},
        {"FINANCIALCUSTDEPOSIT", FieldType::Blob},
        {"FINANCIALCUSTPAYMENT", FieldType::Memo},
        {"FINANCIALINVENTORY", FieldType::Blob},
        {"FINANCIALJOBISSUES", FieldType::Blob},
        {"FINANCIALJOBWIPVAR", FieldType::Blob},
        {"FINANCIALPURCHASEINVOICES", FieldType::Blob},
        {"FINANCIALPURCHASERECEIPTS", FieldType::Blob},
        {"FINANCIALPURCHASEVAR", FieldType::Blob},
        {"FINANCIALSALESCOSTS", FieldType::Blob},
        {"FINANCIALSALESFREIGHT", FieldType::Blob},
        {"FINANCIALSALESINVOICES", FieldType::Blob},
        {"FINANCIALSALESISSUES", FieldType::Blob},
        {"CREDITTERMS", FieldType::Blob},
    };
    QList<FieldDef> fields;
    for (const auto& entry : kEntries) {
        fields.append(FieldDef{QString::fromLatin1(entry.name), entry.type, 0});
    }
    return fields;
}

} // namespace

// A separator is added only to a non-empty folder that lacks one: "C:\In" becomes "C:\In\", while
// an empty folder leaves the name alone.
Batch Batch::inFolder(const QString& folder, const QString& fileName) {
    QString withSeparator = folder;
    if (!withSeparator.isEmpty() && !withSeparator.endsWith(QLatin1Char('/')) &&
        !withSeparator.endsWith(QDir::separator())) {
        withSeparator += QDir::separator();
    }
    return {withSeparator, fileName, getBatchNumber(fileName), getBatchPrefix(fileName)};
}

Batch Batch::atPath(const QString& path) {
    const QFileInfo file(path);
    // absolutePath resolves a relative path against the current directory.
    return inFolder(QDir::toNativeSeparators(file.absolutePath()), file.fileName());
}

// Everything after the first underscore of the name without extension: "AB_17.dat" gives "17" and
// "AB_17_x.dat" gives "17_x". A name with no underscore at all, such as "1234.dat", gives "1234".
QString getBatchNumber(const QString& fileName) {
    const QString base = withoutExtension(fileName);
    const qsizetype underscore = base.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        return base.mid(underscore + 1);
    }
    const qsizetype inName = fileName.indexOf(QLatin1Char('_'));
    // An underscore that only the extension holds leaves nothing between it and the point.
    return inName >= 0 ? QString() : base;
}

QString getBatchPrefix(const QString& fileName) {
    // Searches the full name, extension included: "AB_17.dat" gives "AB", "batch.d_t" gives
    // "batch.d" and "1234.dat" gives an empty prefix.
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : fileName.left(underscore);
}

const QList<FieldDef>& batchContainerFields() {
    // Built on first use and then shared by every caller.
    static const QList<FieldDef> kFields = makeContainerFields();
    return kFields;
}

QStringList batchContainerTables() {
    QStringList names;
    for (const auto& field : batchContainerFields()) {
        names.append(field.name);
    }
    return names;
}

MemTable newBatchContainer() {
    return MemTable(batchContainerFields());
}

} // namespace tervano
