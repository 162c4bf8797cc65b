// Loading the pictures of the data folder (Windows bitmaps).
#pragma once

#include <QImage>

#include <string>

namespace app {

// Raises platform::EInOutError "Cannot open file <path>" when the file cannot
// be opened, and std::runtime_error "Bitmap image is not valid" when it is not
// a Windows bitmap.
QImage LoadBitmapFile(const std::string& path);

}  // namespace app
