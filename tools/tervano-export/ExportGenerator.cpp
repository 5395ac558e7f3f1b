/*
 * Generates deterministic test batches. generateBatch seeds one SeededRandom and selects module
 * profiles, either all or the resolved ones. When a total is asked for, it gives each module a
 * share of the rows, then runs one ModuleGenerator per module in profile order and finally adds
 * the credit terms table. Each generator draws dates, parties, cost centres and amounts from the
 * shared random stream and hands its finished table to the writer. Because every value comes from
 * one stream consumed in a fixed order, adding, removing or reordering a single draw changes every
 * value after it.
 */
#include "ExportGenerator.h"

#include "ExportReference.h"
#include "common/LinkError.h"
#include "intake/BatchFile.h"

#include <cmath>

namespace tervano::exporter {

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard library's
// distributions.
class SeededRandom {
public:
    // The seed is the initial state, so equal seeds give equal sequences.
    explicit SeededRandom(quint64 seed) : state_(seed) {}

    // Advances the state by a fixed step, which wraps modulo 2^64 as unsigned arithmetic, then
    // mixes the bits of the new state.
    quint64 next() {
        quint64 z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // An integer from low to high, both included.
    int between(int low, int high) {
        // Requires low <= high. The span is computed unsigned and plus one, so between(1, 4)
        // yields 1 + next() % 4, i.e. 1 to 4, and between(5, 5) always yields 5.
        const auto span = static_cast<quint64>(high - low) + 1;
        return low + static_cast<int>(next() % span);
    }
    // The list must not be empty; each call consumes one draw.
    template <typename List> const auto& pick(const List& list) {
        return list.at(between(0, static_cast<int>(list.size()) - 1));
    }
    // An amount in cents from low to high.
    double amount(int lowCents, int highCents) { return between(lowCents, highCents) / 100.0; }

private:
    quint64 state_;
};

// Rounds the tax to whole cents: 123.45 at a rate of 0.15 gives 1851.75 cents, which rounds to
// 1852, i.e. 18.52.
double taxOn(double amount, double rate) {
    return std::round(amount * rate * 100.0) / 100.0;
}

// Line descriptions drawn for purchase invoice lines.
const QStringList& purchaseDescriptions() {
    static const QStringList kTexts = {
        QStringLiteral("Courier charges"),
        QStringLiteral("Printer paper A4 x10 reams"),
        QStringLiteral("Forklift service"),
        QStringLiteral("Workshop cleaning - March"),
        QStringLiteral("Saw blade sharpening"),
        QStringLiteral("Timber offcut removal"),
        QStringLiteral("Electrical compliance check"),
        QStringLiteral("Packaging tape 48mm"),
    };
    return kTexts;
}

// Indices past the card count wrap round and get a round suffix. With eight cards, index 3 gives
// the plain name of card 3, and index 9 gives card 1's name plus " 2".
QString supplierName(int index) {
    const auto& cards = supplierCards();
    const auto& card = cards.at(index % static_cast<int>(cards.size()));
    const int round = index / static_cast<int>(cards.size());
    return round == 0 ? card.name : card.name + QLatin1Char(' ') + QString::number(round + 1);
}

class ModuleGenerator {
public:
    // Creating builder_ throws LinkError if the batch cannot carry the profile's table.
    ModuleGenerator(BatchWriter& writer, const ModuleProfile& profile, SeededRandom& random,
                    const GenerateOptions& options)
        : writer_(writer), profile_(profile), random_(random), options_(options),
          builder_(writer.builder(profile.table)) {}

    // Rows of up to `transactions` transactions, stopping at rowLimit rows when above 0.
    void generate(int transactions, qint64 rowLimit) {
        // With a row limit the loop counts rows, not transactions. t still numbers the
        // transactions, so keys stay consecutive.
        for (int t = 0; rowLimit > 0 ? builder_.rowCount() < rowLimit : t < transactions; ++t) {
            // A supplier card is always one row; other transactions draw 1 to 4 lines.
            qint64 lines =
                profile_.table == QLatin1String("FINANCIALSUPPLIERS") ? 1 : random_.between(1, 4);
            // Caps the last transaction at the rows left: limit 10 with 8 rows and a draw of 4
            // gives 2 lines.
            if (rowLimit > 0) {
                lines = std::min(lines, rowLimit - builder_.rowCount());
            }
            addTransaction(t, static_cast<int>(lines));
        }
        // The table reaches the writer only here, once all rows are built.
        writer_.addTable(builder_, options_.older);
    }

private:
    // For columns only some staging tables have. set would throw for a missing column, so absent
    // ones are skipped quietly.
    void setIf(QList<QVariant>& row, const char* column, const QVariant& value) {
        const QString name = QString::fromLatin1(column);
        if (builder_.hasColumn(name)) {
            builder_.set(row, name, value);
        }
    }

    QString party() {
        switch (profile_.party) {
        case PartyKind::Customer:
            return random_.pick(customers());
        case PartyKind::Supplier:
            // Draws only among the plain card names, so purchases never name the suffixed
            // suppliers that supplier cards produce past the card count.
            return supplierName(random_.between(0, static_cast<int>(supplierCards().size()) - 1));
        case PartyKind::AssemblyItem:
            return random_.pick(stockItems());
        case PartyKind::BankReference:
        case PartyKind::None:
            break;
        }
        return {};
    }

    // Date, key, party, zero rating, freight and supplier invoice number are drawn once and
    // repeated on every line; everything else is drawn per line.
    void addTransaction(int index, int lines) {
        if (profile_.table == QLatin1String("FINANCIALSUPPLIERS")) {
            addSupplier(index);
            return;
        }
        // Dates fall from the batch day back to four days before it.
        const QDate date = writer_.identity().date.addDays(-random_.between(0, 4));
        // Example: prefix "INV", first key 2001 and transaction 3 give "INV2004".
        const QString key = profile_.keyPrefix + QString::number(profile_.firstKey + index);
        // Bank references use the date text, so no random draw is taken for them.
        const QString who = profile_.party == PartyKind::BankReference
                                ? QStringLiteral("Banking ") + date.toString(Qt::ISODate)
                                : party();
        // About one taxed transaction in ten is zero rated. The && skips the draw for untaxed
        // profiles, which keeps their random sequence unchanged.
        const bool zeroRated = profile_.taxed && random_.between(1, 10) == 1;
        // Header values the ERP repeats on every line of a purchase.
        const double freight = random_.between(1, 3) == 1 ? random_.amount(1500, 9500) : 0.0;
        const QString supplierInvoice = QStringLiteral("SI-%1").arg(random_.between(10000, 99999));
        for (int line = 0; line < lines; ++line) {
            QList<QVariant> row = builder_.newRow(date);
            builder_.set(row, profile_.keyField, key);
            if (!profile_.partyField.isEmpty()) {
                builder_.set(row, profile_.partyField, who);
            }
            // Every line carries its amount against both a debit and a credit centre, so each line
            // balances. pick needs both centre lists to be non-empty.
            builder_.set(row, QStringLiteral("DEBITCOSTCENTRECODE"),
                         random_.pick(profile_.debitCentres));
            builder_.set(row, QStringLiteral("CREDITCOSTCENTRECODE"),
                         random_.pick(profile_.creditCentres));
            // Each line's amount is from 5.00 to 2500.00.
            const double amount = random_.amount(500, 250000);
            builder_.set(row, profile_.amountField, amount);
            if (profile_.taxed) {
                const QString code = zeroRated ? QStringLiteral("Z") : standardTaxCode();
                builder_.set(row, QStringLiteral("TAXCODE"), code);
                builder_.set(row, QStringLiteral("FINANCIALTAX"),
                             zeroRated ? 0.0 : taxOn(amount, kStandardTaxRate));
            }
            // The quantity, item and warehouse are drawn even when the table lacks those columns.
            // This way the random sequence does not depend on the schema.
            const int quantity = random_.between(1, 12);
            setIf(row, "QUANTITY", static_cast<double>(quantity));
            // The unit price is rounded to cents, so 100.00 over 3 gives 33.33, and quantity times
            // price can miss the amount by a cent.
            setIf(row, "UNITPRICE", std::round(amount / quantity * 100.0) / 100.0);
            setIf(row, "ITEMCODE", random_.pick(stockItems()));
            setIf(row, "WAREHOUSECODE",
                  random_.between(0, 1) == 0 ? QStringLiteral("AKL") : QStringLiteral("CHC"));
            if (profile_.table == QLatin1String("FINANCIALPURCHASEINVOICES")) {
                // The party is a plain card name here, so the match finds its card and its credit
                // term.
                const auto& card = supplierCards().at(supplierIndex(who));
                builder_.set(row, QStringLiteral("SUPPLIERINVNO"), supplierInvoice);
                builder_.set(row, QStringLiteral("INVOICEREFERENCE"), QStringLiteral("PO") + key);
                builder_.set(row, QStringLiteral("SUPPLIERTYPE"), QStringLiteral("Trade"));
                builder_.set(row, QStringLiteral("CREDITTERM"), card.creditTerm);
                builder_.set(row, QStringLiteral("CODETYPE"), QStringLiteral("GL Code"));
                // LINECODE repeats the debit centre already set on this row.
                builder_.set(
                    row, QStringLiteral("LINECODE"),
                    row.at(builder_.table().columnIndex(QStringLiteral("DEBITCOSTCENTRECODE"))));
                builder_.set(row, QStringLiteral("LINEDESCRIPTION"),
                             random_.pick(purchaseDescriptions()));
                // Freight repeats on each line; with no freight its tax is 0.0.
                builder_.set(row, QStringLiteral("FREIGHTCOST"), freight);
                builder_.set(row, QStringLiteral("FREIGHTTAX"), taxOn(freight, kStandardTaxRate));
            }
            builder_.append(std::move(row));
        }
    }

    // Matches by prefix, so a suffixed name like "name 2" maps to its base card. The first match
    // in card order wins, and 0 is returned when none match.
    static int supplierIndex(const QString& name) {
        const auto& cards = supplierCards();
        for (int i = 0; i < cards.size(); ++i) {
            if (name.startsWith(cards.at(i).name)) {
                return i;
            }
        }
        return 0;
    }

    // Uses no random draws. The card and the name come from the same index, so index 8 reuses card
    // 0 under the name with " 2". The row is dated on the batch day.
    void addSupplier(int index) {
        const auto& card = supplierCards().at(index % static_cast<int>(supplierCards().size()));
        const QString name = supplierName(index);
        QList<QVariant> row = builder_.newRow(writer_.identity().date);
        auto set = [&](const char* column, const QString& value) {
            builder_.set(row, QString::fromLatin1(column), value);
        };
        set("SUPPLIER", name);
        set("SUPPLIERTYPE", QStringLiteral("Trade"));
        set("SUPPLIERPURCHASENAME", name);
        set("SUPPLIERADDRESS1", card.street);
        set("SUPPLIERADDRESS2", card.suburb);
        set("SUPPLIERPOSTALCODE", card.postCode);
        set("SUPPLIERSTATE", card.region);
        set("SUPPLIERCITY", card.city);
        set("SUPPLIERCOUNTRY", QStringLiteral("New Zealand"));
        set("PRIMARYCONTACT", card.contact);
        set("SUPPLIERPHONE", card.phone);
        set("SUPPLIEREMAIL", card.email);
        set("SUPPLIERWEB", card.web);
        set("SUPPLIERREGIONCODE", card.region.left(3).toUpper());
        set("CREDITTERM", card.creditTerm);
        set("TAXGROUP", QStringLiteral("GST"));
        set("SHIPPINGMETHOD", QStringLiteral("Courier"));
        set("PHYSICALADDRESS1", card.street);
        set("PHYSICALADDRESS2", card.suburb);
        set("PHYSICALPOSTALCODE", card.postCode);
        set("PHYSICALSTATE", card.region);
        set("PHYSICALCITY", card.city);
        set("PHYSICALCOUNTRY", QStringLiteral("New Zealand"));
        set("BANKACCOUNTNAME", card.bankAccountName);
        set("BANKACCOUNTNUMBER", card.bankAccountNumber);
        // Any column missing from the schema makes set throw before this append.
        builder_.append(std::move(row));
    }

    BatchWriter& writer_;
    const ModuleProfile& profile_;
    SeededRandom& random_;
    const GenerateOptions& options_;
    // Holds the rows until generate hands the finished table to writer_.
    TableBuilder builder_;
};

// Adds one row per reference credit term, so every term a supplier card names is present. It uses
// no random draws.
void addCreditTerms(BatchWriter& writer, bool older) {
    TableBuilder builder = writer.builder(kCreditTermsTable);
    for (const auto& term : creditTerms()) {
        QList<QVariant> row = builder.newRow(writer.identity().date);
        builder.set(row, QStringLiteral("CREDITTERM"), term.term);
        builder.set(row, QStringLiteral("TERMDESCRIPTION"), term.description);
        builder.set(row, QStringLiteral("TERMDAYS"), term.days);
        builder.set(row, QStringLiteral("TERMDAYSFROM"), term.from);
        builder.append(std::move(row));
    }
    writer.addTable(builder, older);
}

} // namespace

// Blank names are skipped and duplicates collapse, keeping first-seen order. "all" anywhere
// returns the empty list, which means every module, even when other names came before it.
QStringList resolveModules(const QStringList& names) {
    QStringList tables;
    for (const QString& name : names) {
        if (name.trimmed().isEmpty()) {
            continue;
        }
        if (name.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            return {};
        }
        const ModuleProfile* profile = findModuleProfile(name);
        if (!profile) {
            throw LinkError(QStringLiteral("Unknown module %1").arg(name));
        }
        if (!tables.contains(profile->table)) {
            tables.append(profile->table);
        }
    }
    return tables;
}

void generateBatch(BatchWriter& writer, const GenerateOptions& options) {
    SeededRandom random(options.seed);
    QList<const ModuleProfile*> chosen;
    const QStringList wanted = resolveModules(options.modules);
    // Modules run in reference profile order, not the order they were named.
    for (const auto& profile : moduleProfiles()) {
        if (wanted.isEmpty() || wanted.contains(profile.table)) {
            chosen.append(&profile);
        }
    }
    const auto moduleCount = static_cast<qint64>(chosen.size());
    for (qint64 i = 0; i < moduleCount; ++i) {
        qint64 rowLimit = 0;
        // Rows are split as evenly as possible: 10 over 3 modules gives 4, 3 and 3. A module whose
        // share is 0, as with 2 rows over 3 modules, adds no table at all.
        if (options.totalRows > 0) {
            rowLimit =
                options.totalRows / moduleCount + (i < options.totalRows % moduleCount ? 1 : 0);
            if (rowLimit == 0) {
                continue;
            }
        }
        // Every generator shares the one random stream, so earlier modules shift the values of
        // later ones.
        ModuleGenerator(writer, *chosen.at(i), random, options)
            .generate(options.transactions, rowLimit);
    }
    // Runs after the modules, and whatever the module selection or row total.
    addCreditTerms(writer, options.older);
}

} // namespace tervano::exporter
