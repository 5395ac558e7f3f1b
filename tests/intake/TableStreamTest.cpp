/*
 * Tests the table stream format: a dataset-style head of signature, version, field count and one
 * descriptor per field, followed by the field list, a row count and the rows. Round trips through
 * writeTableStream and readTableStream cover every field kind with values, nulls and empty texts.
 * Damaged and truncated byte arrays must each raise LinkError with the expected message. The last
 * test checks that TableStreamReader gives the same rows and errors when reading a ByteRegion of a
 * file in pieces as when reading the bytes in memory.
 */
#include "intake/TableStream.h"
#include "common/LinkError.h"

#include "support/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Fourteen fields, one of each kind, and three rows: a full one, one of all nulls, and one of
// empty texts and zeros with null date, time and timestamp.
TableStream sampleStream() {
    TableStream table({
        {QStringLiteral("INVOICENUMBER"), streamFieldType(StreamFieldKind::Text, 15)},
        {QStringLiteral("CODE"), streamFieldType(StreamFieldKind::FixedText, 3)},
        {QStringLiteral("LINES"), streamFieldType(StreamFieldKind::SmallInt)},
        {QStringLiteral("QTY"), streamFieldType(StreamFieldKind::Integer)},
        {QStringLiteral("BIG"), streamFieldType(StreamFieldKind::BigInt)},
        {QStringLiteral("FINANCIALINCOME"), streamFieldType(StreamFieldKind::Fixed)},
        {QStringLiteral("RATIO"), streamFieldType(StreamFieldKind::Float)},
        {QStringLiteral("SYSUNIQUEID"), streamFieldType(StreamFieldKind::Double)},
        {QStringLiteral("TRANSACTIONDATE"), streamFieldType(StreamFieldKind::Date)},
        {QStringLiteral("AT"), streamFieldType(StreamFieldKind::Time)},
        {QStringLiteral("SYSDATECREATED"), streamFieldType(StreamFieldKind::Timestamp)},
        {QStringLiteral("FLAG"), streamFieldType(StreamFieldKind::Boolean)},
        {QStringLiteral("NOTES"), streamFieldType(StreamFieldKind::TextBlob)},
        {QStringLiteral("PICTURE"), streamFieldType(StreamFieldKind::Blob)},
    });
    table.appendRow({QStringLiteral("INV1007"), QStringLiteral("GST"), 2, -7, qlonglong(1) << 40,
                     1234.56, 0.5, 53107.0, QDate(2026, 3, 12), QTime(13, 45, 7, 250),
                     QDateTime(QDate(2026, 3, 12), QTime(9, 30)), true,
                     QStringLiteral("Caf\u00e9 order"), QByteArray("\x00\x01\xff", 3)});
    // A row of nulls, and one with empty (not null) texts.
    table.appendRow({});
    table.appendRow({QString(""), QString(""), 0, 0, 0, 0.0, 0.0, 0.0, QVariant(), QVariant(),
                     QVariant(), false, QString(""), QByteArray()});
    return table;
}

// Takes the bytes by value and returns the copy with a little-endian 32-bit value overwritten at
// offset, leaving the caller's array unchanged.
QByteArray withInt32At(QByteArray bytes, qsizetype offset, qint32 value) {
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

// Only the start of the message is checked, so passing the bare prefix accepts any stream error.
void expectStreamError(const QByteArray& bytes, const QString& startsWith) {
    try {
        readTableStream(bytes);
        FAIL() << "read without error";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().startsWith(startsWith)) << error.what();
    }
}

} // namespace

TEST(TableStream, HeadIsTheDatasetHeadFollowedByOurBody) {
    const QByteArray bytes = writeTableStream(sampleStream());
    // Head layout: an 11-byte signature, the version at offset 11 and the field count at 15. Then
    // come 5-byte descriptors from 19, each a 32-bit data size and a one-byte type code, at 23 for
    // the first.
    EXPECT_EQ(bytes.left(11), QByteArray("FIB$DATASET"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 11), 5);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 15), 14);
    // First descriptor: VARCHAR(15) is data size 15, type code 2.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 19), 15);
    EXPECT_EQ(bytes.at(23), 2);

    const TableStreamHead head = readTableStreamHead(bytes);
    EXPECT_EQ(head.version, 5);
    ASSERT_EQ(head.descriptors.size(), 14);
    // Descriptors read back equal the written field types; a timestamp takes 8 bytes.
    EXPECT_EQ(head.descriptors.at(5), streamFieldType(StreamFieldKind::Fixed));
    EXPECT_EQ(head.descriptors.at(10), (StreamFieldType{8, StreamFieldKind::Timestamp}));
}

TEST(TableStream, RowsReadBackAsNamedFieldsWithNulls) {
    const TableStream original = sampleStream();
    const TableStream read = readTableStream(writeTableStream(original));
    ASSERT_EQ(read.fieldCount(), original.fieldCount());
    for (int f = 0; f < original.fieldCount(); ++f) {
        EXPECT_EQ(read.fields().at(f).name, original.fields().at(f).name);
        EXPECT_EQ(read.fields().at(f).type, original.fields().at(f).type);
    }
    ASSERT_EQ(read.rowCount(), 3);
    // Field names are matched regardless of letter case, as the lower-case lookup shows.
    EXPECT_EQ(read.value(0, QStringLiteral("invoicenumber")).toString(), QStringLiteral("INV1007"));
    EXPECT_EQ(read.value(0, QStringLiteral("LINES")).toInt(), 2);
    EXPECT_EQ(read.value(0, QStringLiteral("QTY")).toInt(), -7);
    EXPECT_EQ(read.value(0, QStringLiteral("BIG")).toLongLong(), qlonglong(1) << 40);
    EXPECT_DOUBLE_EQ(read.value(0, QStringLiteral("FINANCIALINCOME")).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(read.value(0, QStringLiteral("RATIO")).toDouble(), 0.5);
    EXPECT_EQ(read.value(0, QStringLiteral("TRANSACTIONDATE")).toDate(), QDate(2026, 3, 12));
    EXPECT_EQ(read.value(0, QStringLiteral("AT")).toTime(), QTime(13, 45, 7, 250));
    const QDateTime created = read.value(0, QStringLiteral("SYSDATECREATED")).toDateTime();
    EXPECT_EQ(created.date(), QDate(2026, 3, 12));
    EXPECT_EQ(created.time(), QTime(9, 30));
    EXPECT_TRUE(read.value(0, QStringLiteral("FLAG")).toBool());
    EXPECT_EQ(read.value(0, QStringLiteral("NOTES")).toString(), QStringLiteral("Caf\u00e9 order"));
    EXPECT_EQ(read.value(0, QStringLiteral("PICTURE")).toByteArray(),
              QByteArray("\x00\x01\xff", 3));
    // The all-null row reads back as invalid values in every field. Row 2 keeps its empty text as
    // a valid value and its null date as invalid, and an unknown field name also gives an invalid
    // value.
    for (int f = 0; f < read.fieldCount(); ++f) {
        EXPECT_FALSE(read.row(1).at(f).isValid()) << "field " << f;
    }
    EXPECT_TRUE(read.value(2, QStringLiteral("INVOICENUMBER")).isValid());
    EXPECT_EQ(read.value(2, QStringLiteral("INVOICENUMBER")).toString(), QString());
    EXPECT_FALSE(read.value(2, QStringLiteral("TRANSACTIONDATE")).isValid());
    EXPECT_FALSE(read.value(0, QStringLiteral("NOSUCHFIELD")).isValid());
}

TEST(TableStream, StreamWithoutFieldsOrRowsReads) {
    // A stream with no fields or rows, and one with a field but no rows, both read without error.
    EXPECT_EQ(readTableStream(writeTableStream(TableStream())).rowCount(), 0);
    TableStream noRows({{QStringLiteral("A"), streamFieldType(StreamFieldKind::Integer)}});
    EXPECT_EQ(readTableStream(writeTableStream(noRows)).fieldCount(), 1);
}

TEST(TableStream, ForeignHeadsGiveTheExactMessages) {
    const QString signature = QStringLiteral("Can't load cache from Stream. Signature incorrect\r"
                                             "The file maybe a processed file rather than a "
                                             "pending file");
    const QString version = QStringLiteral("Can't load cache from Stream. Incorrect version.");
    EXPECT_EQ(streamSignatureMessage(), signature);
    EXPECT_EQ(streamVersionMessage(), version);

    const QByteArray good = writeTableStream(sampleStream());
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    // Input too short for a signature, empty included, gives the signature message rather than a
    // truncation error. The signature comparison is case-sensitive, and versions below 5, negative
    // ones included, give the version message.
    const Case cases[] = {
        {"a table file", QByteArray("Ver\x1f\x85\xebQ\xb8\x1e\xfe?", 11) + good, signature},
        {"empty", QByteArray(), signature},
        {"shorter than a signature", QByteArray("FIB$DATA"), signature},
        {"lower-case signature", QByteArray("fib$dataset") + good.mid(11), signature},
        {"version 4", withInt32At(good, 11, 4), version},
        {"version -1", withInt32At(good, 11, -1), version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The head reader and the full reader must give the same message for each case.
        for (const bool headOnly : {true, false}) {
            try {
                if (headOnly) {
                    readTableStreamHead(c.bytes);
                } else {
                    readTableStream(c.bytes);
                }
                ADD_FAILURE() << "read without error";
            } catch (const LinkError& error) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
    }
    // A later version reads.
    EXPECT_EQ(readTableStream(withInt32At(good, 11, 6)).rowCount(), 3);
}

TEST(TableStream, EveryTruncationIsAClearError) {
    const QByteArray good = writeTableStream(sampleStream());
    // Every prefix of a valid stream, from zero bytes up to one byte short, must throw.
    for (qsizetype length = 0; length < good.size(); ++length) {
        EXPECT_THROW(readTableStream(good.left(length)), LinkError) << "length " << length;
    }
}

TEST(TableStream, DamagedCountsAndListsAreClearErrors) {
    const QByteArray good = writeTableStream(sampleStream());
    const QString prefix = QStringLiteral("Can't load cache from Stream. ");
    // Offsets in the stream of the sample: head 19 + 14 * 5 bytes, then the field list.
    const qsizetype fieldList = 19 + 14 * 5;
    qsizetype rowCountAt = fieldList;
    const TableStream sample = sampleStream();
    for (const auto& field : sample.fields()) {
        // Each field list entry adds its name length plus six bytes, so rowCountAt lands on the
        // 32-bit row count, which the assertion checks is 3.
        rowCountAt += 1 + field.name.size() + 1 + 4;
    }
    ASSERT_EQ(qFromLittleEndian<qint32>(good.constData() + rowCountAt), 3);

    QByteArray otherSize = good;
    otherSize[19] = 16; // the head says VARCHAR(16), the field list VARCHAR(15)
    QByteArray unknownType = good;
    // 99 is not a known type code; zeroing the first byte of the field list leaves the first field
    // without a name.
    unknownType[23] = 99;
    QByteArray noName = good;
    noName[fieldList] = 0;

    // A field count that is huge, negative or one short of the 14 descriptors fails each time;
    // only the common prefix is checked.
    expectStreamError(withInt32At(good, 15, 0x7fffffff), prefix);
    expectStreamError(withInt32At(good, 15, -3), prefix);
    expectStreamError(withInt32At(good, 15, 13), prefix);
    expectStreamError(otherSize, prefix + QStringLiteral("The field list does not fit"));
    expectStreamError(unknownType, prefix + QStringLiteral("Unknown type code 99"));
    expectStreamError(noName, prefix + QStringLiteral("Field 1 has no name"));
    expectStreamError(withInt32At(good, rowCountAt, 0x7fffffff),
                      prefix + QStringLiteral("The row count"));
    expectStreamError(withInt32At(good, rowCountAt, -1), prefix + QStringLiteral("The row count"));
    // A row count of 4 runs past the end, a count of 2 over three rows also fails, and appended
    // junk is reported by its length.
    expectStreamError(withInt32At(good, rowCountAt, 4), prefix + QStringLiteral("The stream ends"));
    expectStreamError(withInt32At(good, rowCountAt, 2), prefix);
    expectStreamError(good + QByteArray("junk"), prefix + QStringLiteral("4 bytes follow"));
    // A text length beyond the stream, in the first value of the first row.
    expectStreamError(withInt32At(good, rowCountAt + 4 + 2, 1 << 30),
                      prefix + QStringLiteral("The stream ends inside row 1"));
    // A negative length is reported as such, not as a read past the end.
    expectStreamError(withInt32At(good, rowCountAt + 4 + 2, -5),
                      prefix + QStringLiteral("Negative length"));
}

// A stream inside a file is read from its region piece by piece: far more rows than one piece
// holds, and a value larger than a piece, come back exactly as from the stream in memory, and
// damage anywhere, in the first piece or a later one, gives the same error.
TEST(TableStream, AStreamInAFileRegionReadsInPiecesAsTheSameStreamInMemory) {
    // table has the sample's fields. Its rows cycle through the three sample rows, and each
    // non-null row gets its own invoice number so the rows differ.
    TableStream table(sampleStream().fields());
    const TableStream sample = sampleStream();
    for (int row = 0; row < 60000; ++row) {
        QList<QVariant> values = sample.row(row % sample.rowCount());
        if (!values.at(0).isNull()) {
            values[0] = QStringLiteral("INV%1").arg(row);
        }
        table.appendRow(values);
    }
    QList<QVariant> large = sample.row(0);
    // The PICTURE value is one and a half pieces long with a marker at its end, so it spans a
    // piece boundary.
    large[13] = QByteArray(3 * ByteRegionReader::kPieceSize / 2, 'x') + QByteArray("end");
    table.appendRow(large);
    table.appendRow(sample.row(0));
    const QByteArray stream = writeTableStream(table);
    ASSERT_GT(stream.size(), 3 * ByteRegionReader::kPieceSize);

    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("ACC_1.dat"));
    const QByteArray before("bytes before the stream");
    const QByteArray after("junk");
    // The stream sits between other bytes in the file, so the region must start at before.size()
    // and stop after its given length.
    test::writeBytes(path, before + stream + after);

    // Every row read, or the error that ended the reading.
    const auto readAll = [](const auto& source) {
        QList<QList<QVariant>> rows;
        try {
            TableStreamReader reader(source);
            QList<QVariant> values;
            while (reader.next(values)) {
                rows.append(values);
            }
        } catch (const LinkError& error) {
            // The error message becomes a one-element last row, so rows and errors compare in one
            // equality.
            rows.append({error.message()});
        }
        return rows;
    };

    const QList<QList<QVariant>> inMemory = readAll(stream);
    ASSERT_EQ(inMemory.size(), table.rowCount());
    EXPECT_EQ(inMemory.at(60000).at(13), large.at(13));
    EXPECT_EQ(readAll(ByteRegion(path, before.size(), stream.size())), inMemory);

    // Each length cuts the region, and the same cut of the stream plus trailing junk is read from
    // memory, because the file holds those bytes after the stream. The last length takes in the
    // junk, so that read fails on the bytes that follow.
    const qsizetype rowsStart = 200; // inside the first row, after the field list
    for (const qsizetype length : {qsizetype(5), qsizetype(60), rowsStart, stream.size() / 2,
                                   stream.size() - ByteRegionReader::kPieceSize, stream.size() - 1,
                                   stream.size() + after.size()}) {
        SCOPED_TRACE(length);
        const QList<QList<QVariant>> fromFile = readAll(ByteRegion(path, before.size(), length));
        const QList<QList<QVariant>> fromMemory = readAll((stream + after).left(length));
        ASSERT_EQ(fromFile.size(), fromMemory.size());
        EXPECT_EQ(fromFile.last(), fromMemory.last());
        EXPECT_TRUE(fromFile == fromMemory);
        EXPECT_EQ(fromFile.last().size(), 1) << "ends in an error";
    }
}
