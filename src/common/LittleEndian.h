#pragma once

#include "common/ByteRegion.h"

#include <QByteArray>
#include <QDate>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace tervano {

// Raised when a read would reach past the end of the bytes; each format decides whether that
// is a record cut short or a damaged file.
struct EndOfInput {};

// Reads the little-endian values of the link's binary formats (table files, table streams),
// from bytes held in memory or from a region read in pieces, never past their end.
class LittleEndianReader {
public:
    explicit LittleEndianReader(const QByteArray& bytes)
        : data_(bytes.constData()), size_(bytes.size()) {}
    explicit LittleEndianReader(ByteRegionReader& pieces)
        : pieces_(&pieces), size_(static_cast<qsizetype>(pieces.size())) {}

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }

    // The next count bytes; valid until the next read.
    const char* take(qsizetype count) {
        check(count);
        const char* data = pieces_ != nullptr ? pieces_->bytesAt(pos_, count) : data_ + pos_;
        pos_ += count;
        return data;
    }
    // Passes over the next count bytes without reading them.
    void skip(qsizetype count) {
        check(count);
        pos_ += count;
    }
    // Goes back (or forward) to a position read before.
    void seek(qsizetype position) { pos_ = std::clamp<qsizetype>(position, 0, size_); }
    quint8 u8() { return static_cast<quint8>(*take(1)); }
    qint16 i16() { return qFromLittleEndian<qint16>(take(2)); }
    qint32 i32() { return qFromLittleEndian<qint32>(take(4)); }
    qint64 i64() { return qFromLittleEndian<qint64>(take(8)); }
    float f32() { return fromBits<float, quint32>(); }
    double f64() { return fromBits<double, quint64>(); }

private:
    void check(qsizetype count) const {
        if (count < 0 || count > remaining()) {
            throw EndOfInput{};
        }
    }
    template <typename T, typename Bits> T fromBits() {
        const Bits raw = qFromLittleEndian<Bits>(take(sizeof(Bits)));
        T value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    const char* data_ = nullptr;
    ByteRegionReader* pieces_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
};

// Writes the same values.
class LittleEndianWriter {
public:
    QByteArray bytes;

    void u8(quint8 v) { bytes.append(static_cast<char>(v)); }
    void i16(qint16 v) { append(v); }
    void i32(qint32 v) { append(v); }
    void i64(qint64 v) { append(v); }
    void f32(float v) { append(toBits<quint32>(v)); }
    void f64(double v) { append(toBits<quint64>(v)); }
    void raw(const QByteArray& data) { bytes.append(data); }
    // A 32-bit byte count, then the bytes.
    void sized(const QByteArray& data) {
        i32(static_cast<qint32>(data.size()));
        bytes.append(data);
    }

private:
    template <typename Bits, typename T> static Bits toBits(T v) {
        Bits raw = 0;
        std::memcpy(&raw, &v, sizeof raw);
        return raw;
    }
    template <typename T> void append(T v) {
        char buffer[sizeof(T)];
        qToLittleEndian(v, buffer);
        bytes.append(buffer, sizeof(T));
    }
};

// Day numbers of the binary formats: 1 January of year 1 is day 1.
inline qint32 dayNumber(const QDate& date) {
    constexpr qint64 kJulianDayOfDayZero = 1721425;
    return static_cast<qint32>(date.toJulianDay() - kJulianDayOfDayZero);
}
inline QDate dateFromDayNumber(qint64 day) {
    constexpr qint64 kJulianDayOfDayZero = 1721425;
    return QDate::fromJulianDay(day + kJulianDayOfDayZero);
}

} // namespace tervano
