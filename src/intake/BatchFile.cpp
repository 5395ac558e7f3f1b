#include "intake/BatchFile.h"

#include <QDir>
#include <QFileInfo>

namespace tervano {

namespace {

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
    constexpr Entry entries[] = {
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
    for (const auto& entry : entries) {
        fields.append(FieldDef{QString::fromLatin1(entry.name), entry.type, 0});
    }
    return fields;
}

} // namespace

Batch Batch::InFolder(const QString& folder, const QString& fileName) {
    QString withSeparator = folder;
    if (!withSeparator.isEmpty() && !withSeparator.endsWith(QLatin1Char('/')) &&
        !withSeparator.endsWith(QDir::separator())) {
        withSeparator += QDir::separator();
    }
    return {withSeparator, fileName, GetBatchNumber(fileName), GetBatchPrefix(fileName)};
}

Batch Batch::AtPath(const QString& path) {
    const QFileInfo file(path);
    return InFolder(QDir::toNativeSeparators(file.absolutePath()), file.fileName());
}

QString GetBatchNumber(const QString& fileName) {
    const QString base = withoutExtension(fileName);
    const qsizetype underscore = base.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        return base.mid(underscore + 1);
    }
    const qsizetype inName = fileName.indexOf(QLatin1Char('_'));
    // An underscore that only the extension holds leaves nothing between it and the point.
    return inName >= 0 ? QString() : base;
}

QString GetBatchPrefix(const QString& fileName) {
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : fileName.left(underscore);
}

const QList<FieldDef>& batchContainerFields() {
    static const QList<FieldDef> fields = makeContainerFields();
    return fields;
}

QStringList batchContainerTables() {
    QStringList names;
    for (const auto& field : batchContainerFields()) {
        names.append(field.name);
    }
    return names;
}

MemTable NewBatchContainer() {
    return MemTable(batchContainerFields());
}

} // namespace tervano
