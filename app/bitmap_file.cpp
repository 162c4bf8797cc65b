#include "app/bitmap_file.h"

#include <QByteArray>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/byte_file.h"

namespace app {

namespace {
// A bitmap file begins with "BM"; anything else is not a Windows bitmap.
constexpr char kBitmapSignature[] = "BM";
// Pictures of the data folder are a few hundred kilobytes; a larger file is
// refused rather than read whole.
constexpr std::int64_t kMaxBitmapBytes = 64 * 1024 * 1024;
}  // namespace

namespace {

// The bytes of a Windows bitmap, or nothing when it is not one.
std::optional<QImage> DecodeBitmap(const std::string& bytes) {
    QImage image;
    if (bytes.compare(0, 2, kBitmapSignature) != 0 ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        return std::nullopt;
    return image;
}

std::string ReadWhole(const std::string& path) {
    platform::ByteFile file;
    file.Open(path);
    if (file.Size() > kMaxBitmapBytes) throw std::runtime_error("Bitmap image is not valid");
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

// "<folder>/splash.bmp" -> "<folder>/splash@2x.bmp"; the path stays bytes.
std::string DoubleSizePath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// The 2x picture at `ratio`, or nothing when there is none fit to use.
std::optional<QImage> DoubleSizePicture(const std::string& path, const QImage& picture, qreal ratio) {
    std::optional<QImage> doubled;
    try {
        doubled = DecodeBitmap(ReadWhole(DoubleSizePath(path)));
    } catch (const std::exception&) {
        return std::nullopt;  // an optional extra: missing or unreadable is no failure
    }
    if (!doubled || doubled->size() != picture.size() * 2) return std::nullopt;
    QImage shown = ratio == 2.0 ? *doubled
                                : doubled->scaled(qRound(picture.width() * ratio), qRound(picture.height() * ratio),
                                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    return shown;
}

}  // namespace

QImage LoadBitmapFile(const std::string& path, qreal ratio) {
    std::string bytes;
    try {
        bytes = ReadWhole(path);
    } catch (const platform::EInOutError& error) {
        throw platform::EInOutError(error.ErrorCode(), "Cannot open file " + path + ". " + error.what());
    }
    std::optional<QImage> image = DecodeBitmap(bytes);
    if (!image) throw std::runtime_error("Bitmap image is not valid");
    if (ratio > 1.0) {
        if (std::optional<QImage> doubled = DoubleSizePicture(path, *image, ratio)) return *doubled;
    }
    return *image;
}

}  // namespace app
