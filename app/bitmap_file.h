// Loading the pictures of the data folder (Windows bitmaps).
#pragma once

#include <QImage>

#include "app/skin.h"

#include <string>

namespace app {

// Raises platform::EInOutError "Cannot open file <path>" when the file cannot
// be opened, and std::runtime_error "Bitmap image is not valid" when it is not
// a Windows bitmap.
//
// On a screen of a device pixel ratio above 1 the picture drawn at twice the
// resolution beside it ("splash@2x.bmp" beside "splash.bmp", as mkdata writes
// it) is taken instead, brought to the screen's ratio, when it loads and has
// exactly twice the size; otherwise the picture itself, which the screen then
// scales. Only the picture itself decides success or failure.
QImage LoadBitmapFile(const std::string& path, qreal ratio = skin::DeviceRatio());

}  // namespace app
