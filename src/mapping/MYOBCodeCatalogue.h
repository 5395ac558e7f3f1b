#pragma once

#include <QHash>
#include <QString>

namespace tervano {

class MYOBConnection;

// What MYOB knows of the codes a mapping names: its accounts with their type and activity,
// its jobs, and its tax codes (VAT codes in edition 2). Read once per check of a page, one
// statement per MYOB table, so that marking a page of hundreds of rows costs three reads.
class MYOBCodeCatalogue {
public:
    struct Entry {
        bool header = false;
        bool inactive = false;
    };

    // Reads the three tables on an open connection. Throws LinkError with the driver's text.
    static MYOBCodeCatalogue read(MYOBConnection& connection, int myobEdition);

    void addAccount(const QString& number, bool header, bool inactive);
    void addJob(const QString& number, bool header, bool inactive);
    void addTaxCode(const QString& code);
    bool isEmpty() const { return accounts_.isEmpty() && jobs_.isEmpty() && taxCodes_.isEmpty(); }

    // Why MYOB would refuse the code, or empty when it takes it. An empty code is not
    // checked: it is a mapping still to be made. Codes are compared case-insensitively and
    // whole.
    QString accountProblem(const QString& accountNumber) const;
    QString jobProblem(const QString& jobNumber) const;
    QString taxCodeProblem(const QString& taxCode) const;

private:
    QHash<QString, Entry> accounts_;
    QHash<QString, Entry> jobs_;
    QHash<QString, Entry> taxCodes_;
    QString taxWord_ = QStringLiteral("tax code");
};

} // namespace tervano
