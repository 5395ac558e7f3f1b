#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tervano {

// Opens path for reading, refusing anything that is not a file: a named pipe or a device would
// block or never end, and only a file has an end to read to. Throws LinkError ("Cannot read
// path: it is not a file", "Cannot open path: why").
void openFileForReading(QFile& file, const QString& path);

// Bytes that lie either in memory or in a span of a file. A table stream inside a batch file
// is named by its span and read from the file in pieces (ByteRegionReader), so that a batch
// of any size is never held whole.
class ByteRegion {
public:
    ByteRegion() = default;
    explicit ByteRegion(QByteArray bytes);
    ByteRegion(QString path, qint64 offset, qint64 size);

    // The whole file at path, as it is now (OpenFileForReading's refusals and errors).
    static ByteRegion wholeFile(const QString& path);

    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Every byte at once: only for a region known to be small, or a caller that means to hold
    // it. Throws LinkError when the file cannot be read.
    QByteArray readAll() const;

private:
    friend class ByteRegionReader;

    QByteArray bytes_;
    QString path_; // empty: the bytes are bytes_
    qint64 offset_ = 0;
    qint64 size_ = 0;
};

// Reads a region in pieces of a bounded size, so that walking through a region of any length
// holds no more than one piece (or one value larger than a piece) at a time.
class ByteRegionReader {
public:
    static constexpr qsizetype kPieceSize = qsizetype(1) << 20;

    // Opens the region's file, if it has one (OpenFileForReading's errors).
    explicit ByteRegionReader(ByteRegion region, qsizetype pieceSize = kPieceSize);
    ByteRegionReader(const ByteRegionReader&) = delete;
    ByteRegionReader& operator=(const ByteRegionReader&) = delete;

    qint64 size() const { return region_.size_; }

    // The bytes [position, position + count), which must lie inside the region; they stay
    // valid until the next call. Throws LinkError when the file cannot be read, or has become
    // shorter than the region.
    const char* bytesAt(qint64 position, qsizetype count) {
        if (inMemory_) {
            return region_.bytes_.constData() + position;
        }
        if (position >= pieceStart_ && position + count <= pieceStart_ + piece_.size()) {
            return piece_.constData() + (position - pieceStart_);
        }
        return readPiece(position, count);
    }

private:
    const char* readPiece(qint64 position, qsizetype count);

    ByteRegion region_;
    bool inMemory_;
    qsizetype pieceSize_;
    QFile file_;
    QByteArray piece_;
    qint64 pieceStart_ = 0; // where piece_ starts in the region
};

} // namespace tervano
