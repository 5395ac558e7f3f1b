/*
 * Tests the table-file format from both sides. It checks the exact bytes of a small table, round
 * trips through saveTableFile and readTableFile, and how fields are matched on load. It checks how
 * each reader (readTableFile, loadWholeTableFile, readTableFileRegions) handles cut, corrupted or
 * damaged input, each refusal being a LinkError with an "Invalid stream format" message. Saving to
 * a path is checked for replacing the file whole, owner-only permissions and keeping the old file
 * when the write fails, and nested table files are checked through the JSON form.
 */
#include "tablefile/TableFile.h"
#include "common/LinkError.h"
#include "tablefile/TableJson.h"

#include "support/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tervano;

namespace {

// Code is declared 10 long and holds non-ASCII text, so round trips check the text encoding as
// well as each type.
MemTable sampleTable() {
    MemTable table({{QStringLiteral("Code"), FieldType::String, 10},
                    {QStringLiteral("Count"), FieldType::Integer, 0},
                    {QStringLiteral("Active"), FieldType::Boolean, 0},
                    {QStringLiteral("Amount"), FieldType::Float, 0},
                    {QStringLiteral("Day"), FieldType::Date, 0},
                    {QStringLiteral("Moment"), FieldType::DateTime, 0},
                    {QStringLiteral("Data"), FieldType::Blob, 0},
                    {QStringLiteral("Note"), FieldType::Memo, 0}});
    int row = table.appendRow();
    table.setValue(row, 0, QStringLiteral("Café €"));
    table.setValue(row, 1, -42);
    table.setValue(row, 2, true);
    table.setValue(row, 3, 1234.5);
    table.setValue(row, 4, QDate(2026, 12, 11));
    table.setValue(row, 5, QDateTime(QDate(2026, 12, 11), QTime(18, 5, 7, 250)));
    table.setValue(row, 6, QByteArray("\x00\x01\x02", 3));
    table.setValue(row, 7, QByteArray("memo text"));
    table.appendRow(); // all null
    return table;
}

// Spaces only group the digits for reading; they are removed before decoding.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(TableFile, WritesTheExactBytesOfASmallTable) {
    MemTable table({{QStringLiteral("A"), FieldType::String, 5},
                    {QStringLiteral("N"), FieldType::Integer, 0},
                    {QStringLiteral("B"), FieldType::Boolean, 0},
                    {QStringLiteral("D"), FieldType::Date, 0}});
    const int row = table.appendRow();
    table.setValue(row, 0, QStringLiteral("hi"));
    table.setValue(row, 1, 7);
    table.setValue(row, 2, true);
    table.setValue(row, 3, QDate(1, 1, 2));
    // A second row with no values, written after the first.
    table.appendRow();

    // The header is the signature, the version and the field count, then one descriptor per field
    // with its name ending in a zero byte. The records follow: the first row's values, then the
    // all-null row, field by field.
    const QByteArray expected =
        "Ver" + hex("8fc2f5285c8ffe3f") + hex("04000000") + // 1.91, four fields
        hex("05000000 0100 0200") + QByteArray("A\0", 2) +  // string(5) "A"
        hex("04000000 0300 0200") + QByteArray("N\0", 2) +  // integer
        hex("02000000 0500 0200") + QByteArray("B\0", 2) +  // Boolean
        hex("04000000 0900 0200") + QByteArray("D\0", 2) +  // date
        hex("01 02000000") + "hi" + hex("01 07000000") + hex("01 ffff") + hex("01 02000000") +
        hex("00") + hex("00 00000000") + hex("00 0000") + hex("00 00000000");
    // Compared as spaced hex, so a mismatch shows which byte group differs.
    EXPECT_EQ(saveTableFile(table).toHex(' '), expected.toHex(' '));
}

TEST(TableFile, RoundTripKeepsValuesAndNulls) {
    const MemTable table = sampleTable();
    const MemTable back = readTableFile(saveTableFile(table));
    ASSERT_EQ(back.fieldCount(), table.fieldCount());
    ASSERT_EQ(back.rowCount(), 2);
    for (int f = 0; f < table.fieldCount(); ++f) {
        EXPECT_EQ(back.fields().at(f).name, table.fields().at(f).name);
        EXPECT_EQ(back.fields().at(f).type, table.fields().at(f).type);
        EXPECT_EQ(back.value(0, f), table.value(0, f)) << back.fields().at(f).name.toStdString();
        // The second row was never set, so every field must come back as an invalid QVariant, not
        // as a zero or empty value.
        EXPECT_FALSE(back.value(1, f).isValid()) << back.fields().at(f).name.toStdString();
    }
}

TEST(TableFile, EmptyTableIsHeaderAndDescriptorsOnly) {
    MemTable table({{QStringLiteral("X"), FieldType::Integer, 0}});
    const QByteArray bytes = saveTableFile(table);
    // Signature 3, version 8, count 4, and one descriptor of 4+2+2 plus "X" and its zero byte: 25
    // bytes, with nothing after them for rows.
    EXPECT_EQ(bytes.size(), 3 + 8 + 4 + (4 + 2 + 2 + 2));
    EXPECT_EQ(readTableFile(bytes).rowCount(), 0);
}

TEST(TableFile, FieldsAreMatchedByNameAndStringsCutToTheShorterLength) {
    MemTable file({{QStringLiteral("Extra"), FieldType::Integer, 0},
                   {QStringLiteral("name"), FieldType::String, 8}});
    const int row = file.appendRow();
    file.setValue(row, 0, 5);
    file.setValue(row, 1, QStringLiteral("abcdefgh"));

    MemTable target({{QStringLiteral("Name"), FieldType::String, 4},
                     {QStringLiteral("Missing"), FieldType::Float, 0}});
    target.appendRow(); // replaced by the file's rows
    // Extra has no place in the target and is skipped, Missing is not in the file and stays null,
    // and the eight letters are cut to the target's four.
    loadTableFile(target, saveTableFile(file));
    ASSERT_EQ(target.rowCount(), 1);
    EXPECT_EQ(target.text(0, QStringLiteral("Name")), QStringLiteral("abcd"));
    EXPECT_FALSE(target.value(0, QStringLiteral("Missing")).isValid());
}

TEST(TableFile, ARecordCutShortIsDropped) {
    MemTable table({{QStringLiteral("S"), FieldType::String, 20}});
    for (const char* text : {"first", "second"}) {
        table.setValue(table.appendRow(), 0, QString::fromLatin1(text));
    }
    QByteArray bytes = saveTableFile(table);
    // Two bytes off the end fall inside the second record; readTableFile keeps the whole records
    // before it instead of refusing.
    bytes.chop(2);
    const MemTable back = readTableFile(bytes);
    ASSERT_EQ(back.rowCount(), 1);
    EXPECT_EQ(back.text(0, QStringLiteral("S")), QStringLiteral("first"));
}

TEST(TableFile, AFileReadWholeRefusesACutRecordOrMissingFieldsAndKeepsTheTable) {
    MemTable shape({{QStringLiteral("Code"), FieldType::String, 10},
                    {QStringLiteral("Name"), FieldType::String, 20}});
    MemTable written = shape;
    for (const char* code : {"A", "B"}) {
        const int row = written.appendRow();
        written.setValue(row, 0, QString::fromLatin1(code));
        written.setValue(row, 1, QStringLiteral("name"));
    }
    const QByteArray whole = saveTableFile(written);
    const QByteArray other =
        saveTableFile(MemTable({{QStringLiteral("Code"), FieldType::String, 10}}));
    // For the header cut: the header here is 15 bytes plus 13 for each of the two descriptors
    // (4+2+2 and the name with its zero byte), 41 in all, so 40 bytes stop inside it.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message; // empty: read
    } cases[] = {
        {"whole", whole, {}},
        {"cut inside the second record", whole.left(whole.size() - 3),
         QStringLiteral("Invalid stream format: the file ends after %1 bytes, inside record 2")
             .arg(whole.size() - 3)},
        {"cut inside its header", whole.left(40),
         QStringLiteral("Invalid stream format: the file ends after 40 bytes, inside its header")},
        {"without a field", other,
         QStringLiteral("Invalid stream format: the file lacks the field Name (it holds Code)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table = shape;
        table.appendRow(); // what was loaded before
        try {
            // Both names are required. On a refusal the table keeps the row it had; on success it
            // is replaced by the two rows read.
            loadWholeTableFile(table, c.bytes, {QStringLiteral("Code"), QStringLiteral("Name")});
            EXPECT_TRUE(c.message.isEmpty()) << "read";
            EXPECT_EQ(table.rowCount(), 2);
        } catch (const LinkError& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(table.rowCount(), 1) << "left as it was";
        }
    }
}

TEST(TableFile, EmptyBlobReadsBackAsEmpty) {
    MemTable table({{QStringLiteral("B"), FieldType::Blob, 0}});
    // A blob that is present but empty.
    table.setValue(table.appendRow(), 0, QByteArray());
    const MemTable back = readTableFile(saveTableFile(table));
    ASSERT_EQ(back.rowCount(), 1);
    EXPECT_TRUE(back.value(0, 0).toByteArray().isEmpty());
}

TEST(TableFile, DamagedInputEndsInAClearError) {
    const QByteArray good = saveTableFile(sampleTable());
    QByteArray longName = good;
    // First descriptor's name length (after "Ver", version, count, size, type) set to 256.
    longName[3 + 8 + 4 + 4 + 2] = '\x00';
    longName[3 + 8 + 4 + 4 + 2 + 1] = '\x01';
    QByteArray hugeCount = good;
    // Offset 11 is 3+8, just after the signature and version, where the four-byte field count
    // lies.
    hugeCount.replace(11, 4, hex("ffffff7f"));
    QByteArray negativeCount = good;
    negativeCount.replace(11, 4, hex("ffffffff"));
    QByteArray badType = good;
    // The first byte of the first descriptor's type field; the message reports it as code 99.
    badType[3 + 8 + 4 + 4] = '\x63';

    // The header of sampleTable runs to 125 bytes (15, plus eight descriptors of 4+2+2 and the
    // name with its zero byte), so cuts at 2, 15 and 90 bytes all end inside it and report the
    // same place.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"name length 256", longName, "Invalid stream format"},
        {"huge field count", hugeCount,
         "Invalid stream format: field count 2147483647 out of range"},
        {"negative field count", negativeCount,
         "Invalid stream format: field count -1 out of range"},
        {"unknown type", badType, "Invalid stream format: unknown type code 99 of field Code"},
        {"no signature", QByteArray("Xyz"),
         "Invalid stream format: not a table file (no \"Ver\" signature)"},
        {"empty", QByteArray(), "Invalid stream format: the file is empty"},
        {"signature cut", good.left(2),
         "Invalid stream format: the file ends after 2 bytes, inside its header"},
        {"cut after the field count", good.left(15),
         "Invalid stream format: the file ends after 15 bytes, inside its header"},
        {"header cut", good.left(90),
         "Invalid stream format: the file ends after 90 bytes, inside its header"},
    };
    for (const auto& c : cases) {
        try {
            readTableFile(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const LinkError& error) {
            // Messages are compared whole, so the name-length case expects the bare prefix with
            // nothing after it.
            EXPECT_EQ(error.message().toStdString(), c.message) << c.name;
        }
    }
}

// Every input cut short or with one byte inverted is either read (a table comes back) or
// refused as an invalid stream; nothing else escapes the reader. A cut that leaves the header
// whole gives the sample's fields and a leading part of its rows, each row as written.
TEST(TableFile, EveryTruncationOrCorruptionIsReadOrRefusedWithoutCrashing) {
    const MemTable sample = sampleTable();
    const QByteArray good = saveTableFile(sample);
    const QString refusal = QStringLiteral("Invalid stream format");
    // The table read from bytes, or nothing when the reader refused them as it should.
    const auto read = [&refusal](const QByteArray& bytes) -> std::optional<MemTable> {
        try {
            return readTableFile(bytes);
        } catch (const LinkError& error) {
            EXPECT_TRUE(error.message().startsWith(refusal)) << error.message().toStdString();
            return std::nullopt;
        }
    };

    int truncationsRead = 0;
    // Every length short of the whole file, starting from the empty input.
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const std::optional<MemTable> table = read(good.left(length));
        if (!table) {
            continue;
        }
        ++truncationsRead;
        // Any cut that is read must have kept the full field list, and its rows must equal the
        // sample's first rows value for value.
        ASSERT_EQ(table->fieldCount(), sample.fieldCount());
        ASSERT_LE(table->rowCount(), sample.rowCount());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int field = 0; field < sample.fieldCount(); ++field) {
                EXPECT_EQ(table->value(row, field), sample.value(row, field));
            }
        }
    }
    EXPECT_GT(truncationsRead, 0) << "a cut inside the rows keeps the header readable";
    // Three bytes hold only the signature, so nothing of the header follows.
    EXPECT_FALSE(read(good.left(3)).has_value()) << "a cut inside the header is refused";

    int corruptionsRefused = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        QByteArray bytes = good;
        // Inverting flips every bit of the byte, so each position gets a value it never had.
        bytes[at] = static_cast<char>(~bytes[at]);
        if (!read(bytes)) {
            ++corruptionsRefused;
        }
    }
    // Inverting the first byte breaks the "Ver" signature, so at least that case is refused.
    EXPECT_GT(corruptionsRefused, 0) << "an inverted signature byte is refused";
}

// A file read in pieces with its blobs and memos left in it (as a batch file is read) gives
// the table of the file read whole, each blob or memo where it lies in the file, and for any
// cut or inverted byte the same refusal; a blob larger than a piece is passed over unread.
TEST(TableFile, AFileReadInPiecesGivesTheTableAndTheRefusalsOfTheFileReadWhole) {
    MemTable sample = sampleTable();
    const int large = sample.appendRow();
    // Twice a piece plus three bytes, so the piecewise reader has to skip past more than one whole
    // piece.
    sample.setValue(large, QStringLiteral("Data"),
                    QByteArray(2 * ByteRegionReader::kPieceSize, 'b') + QByteArray("end"));
    // A value that lies after the large blob, showing that reading resumes correctly beyond it.
    sample.setValue(large, QStringLiteral("Code"), QStringLiteral("after"));
    const QByteArray good = saveTableFile(sample);
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("table.dat"));

    // The table as read (blobs and memos from where they lie), or the refusal's text.
    const auto inPieces = [&path](const QByteArray& bytes) -> QVariant {
        test::writeBytes(path, bytes);
        try {
            const TableFileRegions file = readTableFileRegions(path);
            MemTable table = file.table;
            for (int row = 0; row < table.rowCount(); ++row) {
                for (int field = 0; field < table.fieldCount(); ++field) {
                    const ByteRegion region = file.region(row, field);
                    // Fields whose region is empty keep the value in file.table; the others are
                    // filled from the bytes where they lie.
                    if (!region.isEmpty()) {
                        table.setValue(row, field, region.readAll());
                    }
                }
            }
            return QVariant::fromValue(table);
        } catch (const LinkError& error) {
            return error.message();
        }
    };
    const auto whole = [](const QByteArray& bytes) -> QVariant {
        try {
            return QVariant::fromValue(readTableFile(bytes));
        } catch (const LinkError& error) {
            return error.message();
        }
    };
    const auto same = [](const QVariant& a, const QVariant& b) {
        // A refusal on either side is compared as text, so a table set against a refusal fails
        // too.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
            EXPECT_EQ(a, b);
            return;
        }
        const auto left = a.value<MemTable>();
        const auto right = b.value<MemTable>();
        ASSERT_EQ(left.fieldCount(), right.fieldCount());
        ASSERT_EQ(left.rowCount(), right.rowCount());
        for (int row = 0; row < left.rowCount(); ++row) {
            for (int field = 0; field < left.fieldCount(); ++field) {
                EXPECT_EQ(left.value(row, field), right.value(row, field));
            }
        }
    };

    const QVariant read = inPieces(good);
    same(read, QVariant::fromValue(sample));
    EXPECT_EQ(read.value<MemTable>().rowCount(), 3);
    // The cut and corruption loops use the two-row sample without the large blob; each step writes
    // the file anew.
    const QByteArray small = saveTableFile(sampleTable());
    // Up to and including the full length, so the whole file is compared too.
    for (qsizetype length = 0; length <= small.size(); ++length) {
        SCOPED_TRACE(length);
        same(inPieces(small.left(length)), whole(small.left(length)));
    }
    for (qsizetype at = 0; at < small.size(); ++at) {
        SCOPED_TRACE(at);
        QByteArray bytes = small;
        bytes[at] = static_cast<char>(~bytes[at]);
        same(inPieces(bytes), whole(bytes));
    }
    // Cuts the end off the row that holds the large blob, checked on its own because the loops do
    // not cover this table.
    same(inPieces(good.left(good.size() - 4)), whole(good.left(good.size() - 4)));

    const QString pipe = folder.file(QStringLiteral("pipe.dat"));
    // A named pipe at the path; the regions reader must throw rather than read from it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_THROW(readTableFileRegions(pipe), LinkError) << "a pipe is no file to read";
}

TEST(TableFile, SaveReplacesTheFileAndLeavesNoTemporaryBehind) {
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("t.cfg"));
    // Existing content that the save has to replace.
    test::writeBytes(path, "old");
    saveTableFile(sampleTable(), path, FileAccess::OwnerOnly);
    EXPECT_EQ(readTableFile(test::readBytes(path)).rowCount(), 2);
    // Only t.cfg is in the folder, so no temporary file used while saving is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.cfg")});
    // OwnerOnly leaves neither group nor others any read permission.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(TableFile, AFailedSaveKeepsThePreviousFile) {
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("t.cfg"));
    saveTableFile(sampleTable(), path);
    const QByteArray before = test::readBytes(path);
    // A file size limit makes the write fail part-way, as a full disk would, even for root.
    MemTable large({{QStringLiteral("S"), FieldType::String, 100}});
    // 100 rows of 100 characters, far past the limit set below.
    for (int i = 0; i < 100; ++i) {
        large.setValue(large.appendRow(), 0, QStringLiteral("x").repeated(100));
    }
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // With SIGXFSZ ignored, going past the size limit makes the write fail with an error instead
    // of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Room for the old file's size plus 100 bytes only.
    limit.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(saveTableFile(large, path), LinkError);
    // Restored right after the save, so the checks and later tests in this process run without the
    // limit.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(test::readBytes(path), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.cfg")});
}

TEST(TableJson, NestedTableFilesRoundTripThroughJson) {
    MemTable inner({{QStringLiteral("Status"), FieldType::String, 30}});
    inner.setValue(inner.appendRow(), 0, QStringLiteral("Batch Succeeded"));
    MemTable outer({{QStringLiteral("Module"), FieldType::Blob, 0},
                    {QStringLiteral("Raw"), FieldType::Blob, 0}});
    const int row = outer.appendRow();
    // The Module blob holds a whole table file, which the JSON form shows as a nested table.
    outer.setValue(row, 0, saveTableFile(inner));
    outer.setValue(row, 1, QByteArray("FIB$DATASET"));

    const QJsonObject json = tableToJson(outer);
    const QJsonObject first = json.value(QStringLiteral("rows")).toArray().at(0).toObject();
    EXPECT_TRUE(first.value(QStringLiteral("Module")).toObject().contains(QStringLiteral("table")));
    // FIB$DATASET is 11 bytes long, so the size reported is its length.
    EXPECT_EQ(first.value(QStringLiteral("Raw")).toObject().value(QStringLiteral("size")).toInt(),
              11);

    // Raw bytes are only shown by their size and head; the nested table rebuilds exactly.
    QJsonObject onlyTable = json;
    // Raw is dropped from the field list and its value from the row, leaving only what the JSON
    // can rebuild.
    QJsonArray fields = onlyTable.value(QStringLiteral("fields")).toArray();
    fields.removeAt(1);
    onlyTable.insert(QStringLiteral("fields"), fields);
    QJsonObject rowObject = first;
    rowObject.remove(QStringLiteral("Raw"));
    onlyTable.insert(QStringLiteral("rows"), QJsonArray{rowObject});
    const MemTable rebuilt = tableFromJson(onlyTable);
    // The rebuilt blob must equal the inner table file byte for byte.
    EXPECT_EQ(rebuilt.value(0, 0).toByteArray(), saveTableFile(inner));
}
