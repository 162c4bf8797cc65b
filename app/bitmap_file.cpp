#include "app/bitmap_file.h"

#include <QByteArray>

#include <cerrno>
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

QImage LoadBitmapFile(const std::string& path) {
    std::string bytes;
    try {
        platform::ByteFile file;
        file.Open(path);
        if (file.Size() > kMaxBitmapBytes) throw std::runtime_error("Bitmap image is not valid");
        bytes.resize(static_cast<std::size_t>(file.Size()));
        bytes.resize(file.Read(bytes.data(), bytes.size()));
    } catch (const platform::EInOutError& error) {
        throw platform::EInOutError(error.ErrorCode(), "Cannot open file " + path + ". " + error.what());
    }
    QImage image;
    if (bytes.compare(0, 2, kBitmapSignature) != 0 ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        throw std::runtime_error("Bitmap image is not valid");
    return image;
}

}  // namespace app
