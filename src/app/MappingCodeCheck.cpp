/*
 * Judges mapping codes against MYOB's accounts, jobs and tax codes. read fills an optional
 * catalogue from an open connection, or records why it could not. problem and importCheck both
 * pass the values to problemIn, and without a catalogue both report nothing. importCheck hands out
 * a function that owns a copy of the catalogue.
 */
#include "app/MappingCodeCheck.h"

#include "common/LinkError.h"
#include "mapping/MappingTable.h"
#include "myob/MYOBConnection.h"

namespace tervano {

namespace {

QString problemIn(const MYOBCodeCatalogue& catalogue, MappingCodeCheck::CodeKind kind,
                  const QString& field, const QString& value, bool checkJobs) {
    // The MYOBCode field is judged as an account or a tax code by kind, MYOBJob only when jobs are
    // checked, and every other field gives an empty problem.
    if (field == MappingTable::kMYOBCodeField) {
        return kind == MappingCodeCheck::CodeKind::Account ? catalogue.accountProblem(value)
                                                           : catalogue.taxCodeProblem(value);
    }
    if (field == MappingTable::kMYOBJobField && checkJobs) {
        return catalogue.jobProblem(value);
    }
    return {};
}

} // namespace

void MappingCodeCheck::read(MYOBConnection& connection) {
    // Both are cleared first, so a closed connection or a failed read never leaves the catalogue
    // or message of an earlier read.
    catalogue_.reset();
    readProblem_.clear();
    if (!connection.isOpen()) {
        return;
    }
    try {
        catalogue_ = MYOBCodeCatalogue::read(connection, connection.myobEdition());
    } catch (const LinkError& error) {
        readProblem_ = QStringLiteral("MYOB codes not checked: ") + error.message();
    }
}

QString MappingCodeCheck::problem(CodeKind kind, const QString& field, const QString& value,
                                  bool checkJobs) const {
    return catalogue_ ? problemIn(*catalogue_, kind, field, value, checkJobs) : QString();
}

MappingImport::CodeCheck MappingCodeCheck::importCheck(CodeKind kind) const {
    if (!catalogue_) {
        return {};
    }
    // The catalogue is captured by value, so the returned check stays usable after this object
    // reads again or is destroyed.
    return [catalogue = *catalogue_, kind](const QString& field, const QString& value) {
        return problemIn(catalogue, kind, field, value, true);
    };
}

} // namespace tervano
