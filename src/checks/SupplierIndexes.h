#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tervano {

class MYOBConnection;
class StagingDatabase;
class UserInterface;

// The supplier cards MYOB knows, by supplier name: the card identification
// (SupplierCardIndex) and the card record id (SupplierRecordIndex). Names are compared
// without regard to letter case. The indexes live as long as the window and only grow: an
// entry, once made, is never changed, so a supplier first met as "*None" keeps that card
// identification after the batch has created its card.
class SupplierIndexes {
public:
    static const QString kNoCardId; // "*None"

    // Adds every MYOB supplier not yet indexed (the first card of a name wins), then every
    // supplier of the staged FINANCIALSUPPLIERS that MYOB did not list, with "*None". Shows
    // "Reading Supplier ID's..." with one step per MYOB supplier. Driver and database errors
    // reach the caller.
    void readSupplierIndexes(MYOBConnection& myob, const StagingDatabase& staging,
                             UserInterface& ui);

    // Whether the card index holds the name.
    bool supplierCardExists(const QString& name) const;
    // The card identification held for the name; "*None" when it is empty or blank, or the
    // name is not indexed.
    QString getSupplierCardId(const QString& name) const;
    // The card record id held for the name, or empty text.
    QString getSupplierRecordId(const QString& name) const;

    // The entries as "name=value", in the order they were made.
    QStringList supplierCardIndex() const { return entries(cardIndex_); }
    QStringList supplierRecordIndex() const { return entries(recordIndex_); }

    // Adds name=value unless the name is indexed already; true when it was added.
    bool addCardEntry(const QString& name, const QString& cardId);
    bool addRecordEntry(const QString& name, const QString& recordId);

private:
    struct Index {
        QStringList names;              // as first met, in order
        QHash<QString, QString> values; // case-folded name -> value
    };
    static bool add(Index& index, const QString& name, const QString& value);
    static QStringList entries(const Index& index);

    Index cardIndex_;
    Index recordIndex_;
};

} // namespace tervano
