/*
 * Reads bytes that are held in memory or lie in a span of a file. ByteRegion names the bytes and
 * can read them all at once; ByteRegionReader keeps one open file and a buffer of one piece,
 * refilling the buffer only when a request falls outside it. Both open files through
 * openFileForReading, and both report a short or failed read as a LinkError.
 */
#include "common/ByteRegion.h"

#include "common/LinkError.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace tervano {

void openFileForReading(QFile& file, const QString& path) {
    const QFileInfo info(path);
    // A path that does not exist passes this check, so the open below reports it.
    if (info.exists() && !info.isFile()) {
        throw LinkError(QStringLiteral("Cannot read %1: it is not a file").arg(path));
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw LinkError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
}

ByteRegion::ByteRegion(QByteArray bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}

ByteRegion::ByteRegion(QString path, qint64 offset, qint64 size)
    : path_(std::move(path)), offset_(offset), size_(size) {}

ByteRegion ByteRegion::wholeFile(const QString& path) {
    QFile file;
    openFileForReading(file, path);
    return {path, 0, file.size()};
}

QByteArray ByteRegion::readAll() const {
    // A region with no path, or with no bytes, never touches the file system.
    if (path_.isEmpty() || size_ == 0) {
        return bytes_;
    }
    QFile file;
    openFileForReading(file, path_);
    // A failed seek yields no bytes, so the size check below reports it as a short file or as the
    // file's error.
    QByteArray bytes = file.seek(offset_) ? file.read(size_) : QByteArray();
    if (bytes.size() != size_) {
        throw LinkError(QStringLiteral("Cannot read %1: %2")
                            .arg(path_, file.error() != QFileDevice::NoError
                                            ? file.errorString()
                                            : QStringLiteral("the file is shorter than %1 bytes")
                                                  .arg(offset_ + size_)));
    }
    return bytes;
}

ByteRegionReader::ByteRegionReader(ByteRegion region, qsizetype pieceSize)
    : region_(std::move(region)), inMemory_(region_.path_.isEmpty()),
      pieceSize_(std::max<qsizetype>(pieceSize, 1)) {
    if (!inMemory_) {
        openFileForReading(file_, region_.path_);
    }
}

const char* ByteRegionReader::readPiece(qint64 position, qsizetype count) {
    // What is left of the piece in hand from position on is kept; the rest comes from the
    // file. Reading runs forward, so that is the usual case; going back reads afresh.
    qsizetype kept = 0;
    if (position >= pieceStart_ && position < pieceStart_ + piece_.size()) {
        kept = static_cast<qsizetype>(pieceStart_ + piece_.size() - position);
        std::memmove(piece_.data(), piece_.constData() + (position - pieceStart_),
                     static_cast<std::size_t>(kept));
    }
    // Reads at least a piece, or count if that is larger, but never past the region's end; for
    // example, 100 bytes asked at 0 of a 300-byte region with 1 MiB pieces read all 300 bytes.
    const auto wanted = static_cast<qsizetype>(
        std::min<qint64>(std::max(count, pieceSize_), region_.size_ - position));
    piece_.resize(std::max(wanted, count));
    pieceStart_ = position;
    // The seek skips the kept bytes, which were already moved to the front of the buffer.
    const qint64 from = region_.offset_ + position + kept;
    if (!file_.seek(from)) {
        piece_.clear();
        throw LinkError(
            QStringLiteral("Cannot read %1: %2").arg(region_.path_, file_.errorString()));
    }
    for (qsizetype filled = kept; filled < piece_.size();) {
        const qint64 read = file_.read(piece_.data() + filled, piece_.size() - filled);
        // A read of zero means the file ended before the region's end: the file has become shorter
        // since the region was named.
        if (read <= 0) {
            const QString why = read < 0 ? file_.errorString()
                                         : QStringLiteral("the file is shorter than %1 bytes")
                                               .arg(region_.offset_ + region_.size_);
            piece_.clear();
            throw LinkError(QStringLiteral("Cannot read %1: %2").arg(region_.path_, why));
        }
        filled += static_cast<qsizetype>(read);
    }
    return piece_.constData();
}

} // namespace tervano
