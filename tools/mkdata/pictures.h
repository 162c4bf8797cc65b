// The splash and about pictures (Windows bitmaps), drawn in the colours of the
// main window: the green title strip (135, 199, 155), the orange tool strip
// (249, 205, 138), 1-pixel black lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

// Picture sizes: the picture controls of the splash window (349 x 249, client
// area 348 x 244) and of the about window (351 x 249, client area 347 x 246).
// Everything drawn stays inside the client area.
constexpr int kSplashWidth = 349, kSplashHeight = 249;
constexpr int kSplashClientWidth = 348, kSplashClientHeight = 244;
constexpr int kAboutWidth = 351, kAboutHeight = 249;
constexpr int kAboutClientWidth = 347, kAboutClientHeight = 246;
// The splash window's progress bar lies at (50, 198), 253 x 20; that place is
// left as plain background.
constexpr int kProgressLeft = 50, kProgressTop = 198, kProgressWidth = 253, kProgressHeight = 20;

struct PictureTexts {
    std::string title;                 // UTF-8
    std::vector<std::string> credits;  // UTF-8 lines of the about picture
};

// The same picture drawn at twice the resolution, for screens scaled to 150 %
// and more: "splash.bmp" -> "splash@2x.bmp". The program reads it only when
// the 1x picture loads and the screen wants it, so a folder without it works.
std::filesystem::path DoubleSizePath(const std::filesystem::path& picture);

// Writes both pictures, each at 1x and at 2x; errors name the file.
void WritePictures(const std::filesystem::path& splash_path, const std::filesystem::path& about_path,
                   const PictureTexts& texts);

}  // namespace mkdata
