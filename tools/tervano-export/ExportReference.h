#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tervano::exporter {

// The ERP's reference data the simulated exports draw on: a small trading company with two
// warehouses, an online store, assembly and job work. The codes match the lookup files the
// tool writes, so a demo can map every code it will meet.

struct CodeAndText {
    QString code;
    QString text;
};

const QList<CodeAndText>& costCentres();
const QList<CodeAndText>& taxCodes();
// The tax code of standard-rated lines and its rate.
QString standardTaxCode();
constexpr double kStandardTaxRate = 0.15;

const QStringList& customers();
const QStringList& stockItems();

struct SupplierCard {
    QString name;
    QString contact;
    QString street;
    QString suburb;
    QString city;
    QString region;
    QString postCode;
    QString phone;
    QString email;
    QString web;
    QString creditTerm;
    QString bankAccountName;
    QString bankAccountNumber;
};
const QList<SupplierCard>& supplierCards();

struct CreditTerm {
    QString term;
    QString description;
    int days = 0;
    QString from; // "Invoice Date", "End of Month" or "End of Next Month"
};
const QList<CreditTerm>& creditTerms();

// Who a module's transactions are with, as the table names that party.
enum class PartyKind { None, Customer, Supplier, AssemblyItem, BankReference };

// How the ERP fills one module's table.
struct ModuleProfile {
    QString table;
    QString keyField;
    QString keyPrefix; // generated keys are prefix + running number
    int firstKey = 1000;
    QString partyField; // empty for none
    PartyKind party = PartyKind::None;
    QStringList debitCentres; // the first is the default
    QStringList creditCentres;
    QString amountField; // FINANCIALVALUE, FINANCIALCOST or FINANCIALINCOME
    bool taxed = false;  // carries FINANCIALTAX and TAXCODE
};

// The nineteen modules, suppliers first, then alphabetically (the batch file's order).
const QList<ModuleProfile>& moduleProfiles();
// Case-insensitive, with or without the "FINANCIAL" prefix; nullptr when unknown.
const ModuleProfile* findModuleProfile(const QString& name);

} // namespace tervano::exporter
