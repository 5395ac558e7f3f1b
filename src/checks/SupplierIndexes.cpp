/*
 * Builds and answers two indexes of supplier cards from MYOB and the staging database, keyed by
 * name. readSupplierIndexes first copies MYOB's suppliers into a list, then adds each to the card
 * and record indexes, then adds the staged suppliers with "*None". add keeps the first value for
 * each folded name, so MYOB's cards come before staged names and no entry is ever overwritten.
 * Lookups fold the name asked for in the same way add did.
 */
#include "checks/SupplierIndexes.h"

#include "common/MYOBText.h"
#include "common/NumberText.h"
#include "common/ScopedProgress.h"
#include "common/UserInterface.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>

namespace tervano {

const QString SupplierIndexes::kNoCardId = QStringLiteral("*None");

namespace {

// Names as MYOB holds them: a staged name with a character MYOB stores as "?" is the card
// MYOB made of it.
QString folded(const QString& name) {
    // Converts to MYOB's stored form first and case-folds second, so "acme" and "ACME" share one
    // key.
    return myobStoredText(name).toCaseFolded();
}

// A card record id as text: a whole number without a decimal part, whichever numeric type
// the driver hands it over as.
QString recordIdText(const QVariant& value) {
    // A missing or null record id becomes empty text.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    // Floating values go through numberText so that no decimal part shows; any other type goes
    // through toString.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        return numberText(value.toDouble());
    }
    return value.toString();
}

} // namespace

bool SupplierIndexes::add(Index& index, const QString& name, const QString& value) {
    const QString key = folded(name);
    // First value wins. A repeated name returns false and leaves names untouched, so names and
    // values stay one to one.
    if (index.values.contains(key)) {
        return false;
    }
    index.values.insert(key, value);
    index.names.append(name);
    return true;
}

QStringList SupplierIndexes::entries(const Index& index) {
    QStringList list;
    list.reserve(index.names.size());
    for (const QString& name : index.names) {
        // Each entry shows the name as first met, with the value looked up under its folded key.
        list.append(name + QLatin1Char('=') + index.values.value(folded(name)));
    }
    return list;
}

bool SupplierIndexes::addCardEntry(const QString& name, const QString& cardId) {
    return add(cardIndex_, name, cardId);
}

bool SupplierIndexes::addRecordEntry(const QString& name, const QString& recordId) {
    return add(recordIndex_, name, recordId);
}

bool SupplierIndexes::supplierCardExists(const QString& name) const {
    return cardIndex_.values.contains(folded(name));
}

QString SupplierIndexes::getSupplierCardId(const QString& name) const {
    const auto found = cardIndex_.values.constFind(folded(name));
    // A blank stored id reads as kNoCardId, although supplierCardExists still answers true for
    // that name.
    if (found == cardIndex_.values.cend() || found->trimmed().isEmpty()) {
        return kNoCardId;
    }
    return *found;
}

QString SupplierIndexes::getSupplierRecordId(const QString& name) const {
    // A name that is not indexed gives empty text.
    return recordIndex_.values.value(folded(name));
}

void SupplierIndexes::readSupplierIndexes(MYOBConnection& myob, const StagingDatabase& staging,
                                          UserInterface& ui) {
    struct Supplier {
        QString name;
        QString cardId;
        QString recordId;
    };
    QList<Supplier> suppliers;
    {
        MYOBQuery query(myob, QStringLiteral("qrySupp_"));
        query.setSQL(
            {QStringLiteral("Select Name,CardIdentification,CardRecordID from Suppliers")});
        query.open();
        while (query.next()) {
            suppliers.append({query.fieldValue(QStringLiteral("Name")).toString(),
                              query.fieldValue(QStringLiteral("CardIdentification")).toString(),
                              recordIdText(query.fieldValue(QStringLiteral("CardRecordID")))});
        }
    }

    // The bar can only be sized once the suppliers are counted; the driver's cursors go
    // forward only.
    const ScopedProgress progress(ui, QStringLiteral("Reading Supplier ID's..."),
                                  static_cast<int>(suppliers.size()), false);
    int position = 0;
    for (const Supplier& supplier : suppliers) {
        // The two indexes accept entries independently. A name MYOB lists twice keeps the first
        // card's id in one index and the first card's record id in the other.
        addCardEntry(supplier.name, supplier.cardId);
        addRecordEntry(supplier.name, supplier.recordId);
        ui.stepProgress(++position);
    }

    // add refuses staged names that MYOB already listed, so only new suppliers get "*None". These
    // names take no progress step.
    QSqlQuery staged = staging.select(QStringLiteral("select SUPPLIER from FINANCIALSUPPLIERS"));
    while (staged.next()) {
        addCardEntry(staged.value(0).toString(), kNoCardId);
    }
}

} // namespace tervano
