#pragma once

#include "mapping/MYOBCodeCatalogue.h"
#include "mapping/MappingImport.h"

#include <QString>
#include <optional>

namespace tervano {

class MYOBConnection;

// What MYOB would refuse among a mapping's codes: MYOB's accounts, jobs and tax codes, read
// once when the Mapping tab is entered (or before an import), and the problem of a mapping
// field's value against them. Without a catalogue nothing is marked.
class MappingCodeCheck {
public:
    // The kind of MYOB code a mapping's MYOBCode holds: an account or a tax code.
    enum class CodeKind { Account, TaxCode };

    // Reads MYOB's codes on the connection when it is open; a refused read leaves no catalogue
    // and keeps "MYOB codes not checked: " and the driver's text as readProblem.
    void read(MYOBConnection& connection);

    bool hasCatalogue() const { return catalogue_.has_value(); }
    // Why the last read gave no catalogue; empty when it did, or the connection was closed.
    const QString& readProblem() const { return readProblem_; }

    // Why MYOB would refuse value in field (MYOBCode as a code of that kind, MYOBJob when
    // jobs are checked); empty when it takes it, for other fields, and without a catalogue.
    QString problem(CodeKind kind, const QString& field, const QString& value,
                    bool checkJobs) const;
    // The same for an import, jobs always checked; null without a catalogue.
    MappingImport::CodeCheck importCheck(CodeKind kind) const;

private:
    std::optional<MYOBCodeCatalogue> catalogue_;
    QString readProblem_;
};

} // namespace tervano
