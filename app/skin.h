// The skin of the windows: the background picture of the main window, the
// pictures of the mode panels and of the article panel, every button face
// (normal and pointer-over) and the pointing-hand pointer. All of them are
// drawn here, in code, to the colours, sizes and captions of the window's
// layout; nothing is loaded from files.
//
// Every picture is drawn at a device pixel ratio: a picture of logical size
// w x h holds w x ratio by h x ratio pixels and carries the ratio, so that a
// painter shows it at its logical size and a screen scaled to 125 %, 150 % or
// 200 % gets shapes and captions rasterised at its own resolution, as sharp
// as the page text, with the window's 640 x 480 layout unchanged.
#pragma once

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace skin {

// Colours of the background picture.
inline const QColor kTitleGreen{135, 199, 155};   // title strip, rows 1..33
inline const QColor kToolOrange{249, 205, 138};   // tool strip rows 37..105, right column 443..638
inline const QColor kPageGrey{230, 230, 230};     // page area, columns 1..439
inline const QColor kPanelColour{240, 202, 166};  // mode panels and the article panel
inline const QColor kFaceGreen{0, 176, 59};       // transparent colour of the large and window buttons

inline constexpr QSize kWindowSize{640, 480};

// The ratio the skin is drawn at by default: the highest device pixel ratio
// of the screens (1 without a running application).
qreal DeviceRatio();

// A pair of face pictures; every pixel of the transparent colour is see-through.
// The normal face is drawn at once; the one under the pointer when it is
// first asked for, since most buttons of a session are never pointed at and
// the window's creation should not wait for them.
struct Faces {
    QImage normal;
    QColor transparent;
    // The same faces drawn at another ratio (for a button moved to a screen
    // of another scale); empty for faces that cannot be redrawn.
    std::function<Faces(qreal ratio)> redraw;
    // Draws the face under the pointer, at the normal face's ratio.
    std::function<QImage()> draw_hover;

    const QImage& Hover() const {
        if (hover_.isNull() && draw_hover) hover_ = draw_hover();
        return hover_;
    }

    mutable QImage hover_;  // drawn by Hover()
};

// The main window's background, 640 x 480: strips, fields, frames, captions.
QImage Background(qreal ratio = DeviceRatio());
// The picture of a mode panel (its caption in the frame), size of the panel.
QImage ModePanel(const QString& caption, QSize size, qreal ratio = DeviceRatio());
// The article panel's picture, 350 x 300, with its green strip along the top.
QImage ArticlePanel(qreal ratio = DeviceRatio());

enum class LargeIcon { ArrowLeft, ArrowRight, Binoculars, Book, Crossword, Question };
// Logical sizes of the faces.
Faces LargeButton(LargeIcon icon, const QString& caption, qreal ratio = DeviceRatio());  // 78 x 66
Faces MinimiseButton(qreal ratio = DeviceRatio());                                     // 23 x 23
Faces CloseButton(const QColor& transparent, qreal ratio = DeviceRatio());             // 29 x 29
Faces NotepadButton(qreal ratio = DeviceRatio());                                      // 55 x 47
Faces MagnifierButton(qreal ratio = DeviceRatio());                                    // 55 x 47
Faces LetterButton(const QString& letter, qreal ratio = DeviceRatio());                // 25 x 25
Faces CaptionButton(const QString& caption, qreal ratio = DeviceRatio());              // 117 x 20
Faces HelpButton(qreal ratio = DeviceRatio());                                         // 20 x 20

// The 32 x 32 monochrome pointing hand, hot spot at its top-left corner.
QCursor PointingHand();

// The fonts of the windows, in pixels so that the fixed layout does not grow
// with the screen's resolution (8 and 10 points at 96 dots per inch).
QFont WindowFont(int pixel_size = 11);

}  // namespace skin
