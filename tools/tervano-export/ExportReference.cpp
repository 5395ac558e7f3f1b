/*
 * Holds the fixed reference data that batch defaults and the generator draw from. It covers cost
 * centres and tax codes (also written as lookup files), customers, stock items, supplier cards,
 * credit terms, and one profile per staging table. Each profile gives the table's key column, key
 * prefix and first number, its party column and kind, its debit and credit centres, its amount
 * column and whether it is taxed. Each list is built once on first use and returned by reference,
 * so references and profile pointers stay valid. List order matters: first entries serve as
 * defaults, and the generator's draws pick entries by index.
 */
#include "ExportReference.h"

namespace tervano::exporter {

namespace {

// Converts as Latin-1, which suits the plain texts used here.
QString s(const char* text) {
    return QString::fromLatin1(text);
}

QStringList list(std::initializer_list<const char*> texts) {
    QStringList result;
    for (const char* text : texts) {
        result.append(s(text));
    }
    return result;
}

QList<ModuleProfile> makeProfiles() {
    const QStringList stock = list({"STOCK-AKL", "STOCK-CHC"});
    const QStringList cogs = list({"COGS-AKL", "COGS-CHC"});
    // Arguments follow the aggregate's field order in ModuleProfile, so a change to that order
    // must be mirrored here.
    auto profile = [](const char* table, const char* key, const char* prefix, int first,
                      const char* partyField, PartyKind party, QStringList debit,
                      QStringList credit, const char* amount, bool taxed) {
        return ModuleProfile{s(table),      s(key), s(prefix),        first,
                             s(partyField), party,  std::move(debit), std::move(credit),
                             s(amount),     taxed};
    };
    // There are nineteen profiles, one per staging table. Every debit and credit centre named here
    // appears in costCentres, so the lookup file covers them. Tables sharing a key prefix start
    // their numbers apart, the closest being 7501 and 7801, so keys stay distinct while a module
    // stays under 300 transactions.
    return {
        profile("FINANCIALSUPPLIERS", "SUPPLIER", "", 1, "", PartyKind::None, {}, {}, "", false),
        profile("FINANCIALAPPLYDEPOSIT", "DEPOSITNUMBER", "D", 4001, "CUSTOMER",
                PartyKind::Customer, list({"CUST-DEPOSITS"}), list({"DEBTORS"}), "FINANCIALVALUE",
                false),
        profile("FINANCIALAPPLYPAYMENT", "PAYMENTNUMBER", "AP", 5001, "CUSTOMER",
                PartyKind::Customer, list({"DISC-ALLOWED", "UNDEPOSITED"}), list({"DEBTORS"}),
                "FINANCIALVALUE", false),
        profile("FINANCIALASSYISSUES", "ORDERNUMBER", "AO", 7001, "ASSEMBLYITEMCODE",
                PartyKind::AssemblyItem, list({"WIP-ASSY"}), stock, "FINANCIALCOST", false),
        profile("FINANCIALASSYRECEIPTS", "ORDERNUMBER", "AO", 7501, "ASSEMBLYITEMCODE",
                PartyKind::AssemblyItem, stock, list({"WIP-ASSY"}), "FINANCIALCOST", false),
        profile("FINANCIALASSYWIPVAR", "ORDERNUMBER", "AO", 7801, "ASSEMBLYITEMCODE",
                PartyKind::AssemblyItem, list({"ASSY-VAR"}), list({"WIP-ASSY"}), "FINANCIALCOST",
                false),
        profile("FINANCIALBANKDEPOSITS", "BANKINGNUMBER", "BD", 801, "BANKINGREFERENCE",
                PartyKind::BankReference, list({"BANK-MAIN"}), list({"UNDEPOSITED"}),
                "FINANCIALVALUE", false),
        profile("FINANCIALCUSTDEPOSIT", "DEPOSITNUMBER", "D", 4501, "CUSTOMER", PartyKind::Customer,
                list({"UNDEPOSITED"}), list({"CUST-DEPOSITS"}), "FINANCIALVALUE", false),
        profile("FINANCIALCUSTPAYMENT", "PAYMENTNUMBER", "P", 5501, "CUSTOMER", PartyKind::Customer,
                list({"UNDEPOSITED"}), list({"DEBTORS"}), "FINANCIALVALUE", false),
        profile("FINANCIALINVENTORY", "TRANSACTIONREFERENCE", "ADJ", 301, "", PartyKind::None,
                list({"STOCK-ADJ"}), stock, "FINANCIALCOST", false),
        profile("FINANCIALJOBISSUES", "ORDERNUMBER", "J", 9001, "CUSTOMER", PartyKind::Customer,
                list({"WIP-JOBS"}), stock, "FINANCIALCOST", false),
        profile("FINANCIALJOBWIPVAR", "ORDERNUMBER", "J", 9501, "CUSTOMER", PartyKind::Customer,
                list({"JOB-VAR"}), list({"WIP-JOBS"}), "FINANCIALCOST", false),
        profile("FINANCIALPURCHASEINVOICES", "INVOICEBATCHNO", "", 6001, "SUPPLIER",
                PartyKind::Supplier, list({"PURCH-SERV", "OFFICE-EXP", "REPAIRS", "PURCH-FREIGHT"}),
                list({"CREDITORS"}), "FINANCIALCOST", true),
        profile("FINANCIALPURCHASERECEIPTS", "ORDERNUMBER", "PO", 3001, "SUPPLIER",
                PartyKind::Supplier, stock, list({"GRNI"}), "FINANCIALCOST", false),
        profile("FINANCIALPURCHASEVAR", "ORDERNUMBER", "PO", 3501, "SUPPLIER", PartyKind::Supplier,
                list({"PURCH-VAR"}), list({"GRNI"}), "FINANCIALCOST", false),
        profile("FINANCIALSALESCOSTS", "INVOICENUMBER", "INV", 1001, "INVOICECUSTOMER",
                PartyKind::Customer, cogs, stock, "FINANCIALCOST", false),
        profile("FINANCIALSALESFREIGHT", "INVOICENUMBER", "INV", 1501, "INVOICECUSTOMER",
                PartyKind::Customer, list({"DEBTORS"}), list({"FREIGHT-REC"}), "FINANCIALVALUE",
                true),
        profile("FINANCIALSALESINVOICES", "INVOICENUMBER", "INV", 2001, "INVOICECUSTOMER",
                PartyKind::Customer, list({"DEBTORS"}),
                list({"SALES-AKL", "SALES-CHC", "SALES-WEB"}), "FINANCIALINCOME", true),
        profile("FINANCIALSALESISSUES", "ORDERNUMBER", "SO", 2501, "CUSTOMER", PartyKind::Customer,
                cogs, stock, "FINANCIALCOST", false),
    };
}

} // namespace

// Kept in code order; the lookup file rows follow this order.
const QList<CodeAndText>& costCentres() {
    static const QList<CodeAndText> kCodes = {
        {s("ASSY-VAR"), s("Assembly variances")},
        {s("BANK-MAIN"), s("Main trading bank account")},
        {s("COGS-AKL"), s("Cost of goods sold - Auckland")},
        {s("COGS-CHC"), s("Cost of goods sold - Christchurch")},
        {s("CREDITORS"), s("Trade creditors")},
        {s("CUST-DEPOSITS"), s("Customer deposits held")},
        {s("DEBTORS"), s("Trade debtors")},
        {s("DISC-ALLOWED"), s("Discounts allowed")},
        {s("FREIGHT-REC"), s("Freight recovered")},
        {s("GRNI"), s("Goods received not invoiced")},
        {s("JOB-VAR"), s("Job variances")},
        {s("OFFICE-EXP"), s("Office expenses")},
        {s("PURCH-FREIGHT"), s("Freight inwards")},
        {s("PURCH-SERV"), s("Purchases - services")},
        {s("PURCH-VAR"), s("Purchase price variances")},
        {s("REPAIRS"), s("Repairs and maintenance")},
        {s("SALES-AKL"), s("Sales - Auckland")},
        {s("SALES-CHC"), s("Sales - Christchurch")},
        {s("SALES-WEB"), s("Sales - online store")},
        {s("STOCK-ADJ"), s("Stock adjustments")},
        {s("STOCK-AKL"), s("Stock on hand - Auckland")},
        {s("STOCK-CHC"), s("Stock on hand - Christchurch")},
        {s("UNDEPOSITED"), s("Undeposited funds")},
        {s("WIP-ASSY"), s("Assembly work in progress")},
        {s("WIP-JOBS"), s("Job work in progress")},
    };
    return kCodes;
}

// Includes the zero-rated code the generator writes on about one taxed transaction in ten.
const QList<CodeAndText>& taxCodes() {
    static const QList<CodeAndText> kCodes = {
        {s("S15"), s("Standard rated 15%")},
        {s("Z"), s("Zero rated")},
        {s("E"), s("Exempt")},
        {s("N"), s("No GST")},
    };
    return kCodes;
}

// Must stay a code listed in taxCodes, or batches would carry a tax code missing from the lookup
// file.
QString standardTaxCode() {
    return s("S15");
}

// The first name is the default party for customer profiles.
const QStringList& customers() {
    static const QStringList kNames =
        list({"Harbour Foods", "Kowhai Builders", "Southern Cross Cafe", "Tui Hardware",
              "Rimu Joinery", "Pohutukawa Motel", "Alpine Outfitters", "Coastal Plumbing",
              "Matai Print", "Bellbird Bakery", "Kingfisher Marine", "Totara Landscapes"});
    return kNames;
}

// The first item is the default assembly item; ITEMCODE draws from the whole list.
const QStringList& stockItems() {
    static const QStringList kItems = list({"BENCH-OAK-1800", "SHELF-PINE-900", "DESK-RIMU-1200",
                                            "CABINET-2DR", "STOOL-BAR-750", "TABLE-COFFEE-RND"});
    return kItems;
}

// The card count sets where supplier names wrap and gain a round suffix. Each card's credit term
// is one of creditTerms, which is always added to a generated batch.
const QList<SupplierCard>& supplierCards() {
    static const QList<SupplierCard> kCards = {
        {s("Kauri Timber Supplies"), s("Aroha Ngata"), s("14 Mill Road"), s("Silverdale"),
         s("Auckland"), s("Auckland"), s("0932"), s("09 426 1180"), s("accounts@kauritimber.co.nz"),
         s("www.kauritimber.co.nz"), s("20th Month"), s("Kauri Timber"), s("12-3011-0456789-00")},
        {s("Waitemata Steel"), s("Brent Collins"), s("3 Foundry Lane"), s("Penrose"), s("Auckland"),
         s("Auckland"), s("1061"), s("09 579 2230"), s("ap@waitematasteel.co.nz"),
         s("www.waitematasteel.co.nz"), s("30 Days"), s("Waitemata Steel"),
         s("02-0100-0234567-01")},
        {s("Canterbury Packaging"), s("Mere Tainui"), s("88 Halswell Junction Rd"), s("Hornby"),
         s("Christchurch"), s("Canterbury"), s("8042"), s("03 349 5512"),
         s("billing@cantpack.co.nz"), s("www.cantpack.co.nz"), s("EOM"), s("Cant Packaging"),
         s("06-0817-0345678-00")},
        {s("Aoraki Freight"), s("Sam Whitcombe"), s("2 Depot Street"), s("Sockburn"),
         s("Christchurch"), s("Canterbury"), s("8042"), s("03 343 0090"),
         s("invoices@aorakifreight.co.nz"), s("www.aorakifreight.co.nz"), s("7 Days"),
         s("Aoraki Freight"), s("03-0802-0567890-02")},
        {s("Tasman Electrical"), s("Ravi Patel"), s("51 Queen Street"), s("Richmond"), s("Nelson"),
         s("Tasman"), s("7020"), s("03 544 7781"), s("office@tasmanelec.co.nz"),
         s("www.tasmanelec.co.nz"), s("Next Month"), s("Tasman Electrical"),
         s("12-3192-0678901-00")},
        {s("Ponsonby Office Supplies"), s("Lucy Fairweather"), s("210 Ponsonby Road"),
         s("Ponsonby"), s("Auckland"), s("Auckland"), s("1011"), s("09 376 4402"),
         s("sales@ponsonbyoffice.co.nz"), s("www.ponsonbyoffice.co.nz"), s("30 Days"),
         s("Ponsonby Office"), s("01-0102-0789012-00")},
        {s("Harakeke Textiles"), s("Hemi Walker"), s("7 Flax Place"), s("Te Rapa"), s("Hamilton"),
         s("Waikato"), s("3200"), s("07 849 6623"), s("hello@harakeke.co.nz"),
         s("www.harakeke.co.nz"), s("COD"), s("Harakeke Textiles"), s("38-9012-0890123-00")},
        {s("Kea Fasteners"), s("Jo Anderson"), s("19 Bolt Crescent"), s("Onehunga"), s("Auckland"),
         s("Auckland"), s("1061"), s("09 636 1120"), s("accounts@keafast.co.nz"),
         s("www.keafast.co.nz"), s("20th Month"), s("Kea Fasteners"), s("12-3044-0901234-00")},
    };
    return kCards;
}

// Each term gives its day count and the date it counts from; a 0 with a month-based start means no
// extra days.
const QList<CreditTerm>& creditTerms() {
    static const QList<CreditTerm> kTerms = {
        {s("COD"), s("Cash on delivery"), 0, s("Invoice Date")},
        {s("7 Days"), s("Seven days from invoice"), 7, s("Invoice Date")},
        {s("30 Days"), s("Thirty days from invoice"), 30, s("Invoice Date")},
        {s("EOM"), s("End of the month"), 0, s("End of Month")},
        {s("20th Month"), s("20th of the month following"), 20, s("End of Month")},
        {s("Next Month"), s("End of the next month"), 0, s("End of Next Month")},
    };
    return kTerms;
}

const QList<ModuleProfile>& moduleProfiles() {
    // Built once, so pointers returned by findModuleProfile point into this list for the rest of
    // the run.
    static const QList<ModuleProfile> kProfiles = makeProfiles();
    return kProfiles;
}

// Trims, then compares case-insensitively with the full table name or with the name after its
// first nine characters. So " salesinvoices " finds FINANCIALSALESINVOICES. The first match in
// profile order wins, and nullptr is returned when nothing matches.
const ModuleProfile* findModuleProfile(const QString& name) {
    const QString wanted = name.trimmed();
    for (const auto& profile : moduleProfiles()) {
        if (profile.table.compare(wanted, Qt::CaseInsensitive) == 0 ||
            profile.table.mid(9).compare(wanted, Qt::CaseInsensitive) == 0) {
            return &profile;
        }
    }
    return nullptr;
}

} // namespace tervano::exporter
