/*
 * Draws the window's pictures in code: the background, the panels, the button faces and the hand
 * cursor. Backgrounds and panels paint straight onto a Canvas, while button faces go through
 * DrawFace, which first floods the picture with the transparent colour and then runs a drawing
 * function. MakeFaces bundles the resting picture, made at once, with two functions kept for
 * later: one makes the hover picture, the other builds the whole set again for another device
 * pixel ratio. These functions run after their maker has returned, so they hold their values by
 * copy. Coordinates are logical pixels throughout.
 */
#include "app/skin.h"

#include <QBitmap>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <functional>

namespace skin {

namespace {

const QColor kBlack{0, 0, 0};
const QColor kWhite{255, 255, 255};
const QColor kFrameFill = kPanelColour;
const QColor kIconBlue{52, 94, 160};
// The fill or ink that marks the hovered state; several faces swap kIconBlue for it and change
// nothing else.
const QColor kIconHover{214, 64, 28};
const QColor kCaptionText{40, 24, 8};

// A picture of the given logical size made of size x ratio device pixels. A
// painter opened on it draws in logical coordinates, so every shape and glyph
// is laid out as at ratio 1 and rasterised at the device's own resolution.
QImage Canvas(QSize size, qreal ratio) {
    // The pixels are uninitialised here, so a caller has to fill the image before drawing shapes
    // on it. Sizes are rounded per side: 78 x 66 at ratio 1.5 gives 117 x 99 device pixels.
    QImage image(qRound(size.width() * ratio), qRound(size.height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The resting picture arrives finished, but the hover picture arrives as a function, so its
// drawing cost is not paid here. Both functions outlive the call that made them and must not refer
// to that caller's locals.
Faces MakeFaces(QImage normal, std::function<QImage()> draw_hover, const QColor& transparent,
                std::function<Faces(qreal)> redraw) {
    Faces faces;
    faces.normal = std::move(normal);
    faces.transparent = transparent;
    faces.redraw = std::move(redraw);
    faces.draw_hover = std::move(draw_hover);
    return faces;
}

// Face pictures are drawn without antialiasing, so that every pixel is either
// exactly the transparent colour or a colour of the face: a blended edge would
// show a fringe of the transparent colour over the window's background.
QImage DrawFace(QSize size, qreal ratio, const QColor& transparent, const std::function<void(QPainter&)>& draw) {
    QImage image = Canvas(size, ratio);
    // The flood comes before any drawing: whatever the drawing function leaves untouched keeps
    // exactly this colour, which is what makes it transparent later.
    image.fill(transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    draw(painter);
    return image;
}

// Turns smoothing off in the font itself as well as in DrawFace's painter hints, so glyph edges do
// not blend with the transparent colour. Text drawn on a face should use this rather than
// WindowFont directly.
QFont FaceFont(int pixel_size, bool bold = false) {
    QFont font = WindowFont(pixel_size);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A rounded frame with its caption cutting the top line, like a group box.
void DrawCaptionFrame(QPainter& painter, const QRect& frame, const QString& caption, const QColor& behind_caption) {
    // Pen, brush, font and the antialiasing hint all change below; saving them lets Background
    // draw two frames in a row with its own state intact.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kFrameFill);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so its straight sides fill
    // whole pixels at ratio 1 instead of smearing over two.
    painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    QFont font = WindowFont(12);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The caption box starts 10 pixels in, past the corner radius of 7, and is 8 wider than the
    // text, 4 on each side. It rises above the frame: with an ascent of 11 it begins 5 + 2 = 7
    // pixels higher, so callers must leave that room.
    const QRect text(frame.left() + 10, frame.top() - metrics.ascent() / 2 - 2, metrics.horizontalAdvance(caption) + 8,
                     metrics.height());
    painter.setPen(Qt::NoPen);
    // Painting the box in the surrounding colour erases the piece of the top line behind the
    // caption. It has to follow the frame and precede the text.
    painter.setBrush(behind_caption);
    painter.drawRect(text);
    painter.setPen(kCaptionText);
    painter.drawText(text, Qt::AlignCenter, caption);
    painter.restore();
}

// The icons of the large buttons, drawn into a 78 x 46 area.
void DrawLargeIcon(QPainter& p, LargeIcon icon, const QColor& fill) {
    p.setPen(QPen(kBlack, 1));
    p.setBrush(fill);
    switch (icon) {
    case LargeIcon::ArrowLeft:
        p.drawPolygon(QPolygon({QPoint(18, 23), QPoint(38, 6), QPoint(38, 16), QPoint(60, 16), QPoint(60, 30),
                                QPoint(38, 30), QPoint(38, 40)}));
        break;
    case LargeIcon::ArrowRight:
        // The left arrow mirrored about the middle of the area, x = 39: each x becomes 78 - x, so
        // the tip moves from 18 to 60.
        p.drawPolygon(QPolygon({QPoint(60, 23), QPoint(40, 6), QPoint(40, 16), QPoint(18, 16), QPoint(18, 30),
                                QPoint(40, 30), QPoint(40, 40)}));
        break;
    case LargeIcon::Binoculars:
        p.drawRect(24, 8, 8, 12);
        p.drawRect(46, 8, 8, 12);
        p.drawRect(32, 16, 14, 6);
        // The discs are painted after the barrels and bridge so that they cover their lower ends;
        // the smaller white discs then turn them into rings.
        p.drawEllipse(QPoint(27, 30), 10, 10);
        p.drawEllipse(QPoint(51, 30), 10, 10);
        p.setBrush(kWhite);
        p.drawEllipse(QPoint(27, 30), 5, 5);
        p.drawEllipse(QPoint(51, 30), 5, 5);
        break;
    case LargeIcon::Book:
        p.drawPolygon(QPolygon({QPoint(14, 10), QPoint(38, 14), QPoint(38, 42), QPoint(14, 38)}));
        p.drawPolygon(QPolygon({QPoint(64, 10), QPoint(40, 14), QPoint(40, 42), QPoint(64, 38)}));
        p.setPen(QPen(kWhite, 1));
        // Three text lines per page, at y = 19, 24 and 29. Each falls 3 pixels towards the spine,
        // following the slant of the page edges.
        for (int y = 19; y <= 33; y += 5) {
            p.drawLine(18, y - 2, 34, y + 1);
            p.drawLine(44, y + 1, 60, y - 2);
        }
        break;
    case LargeIcon::Crossword: {
        // A 4 x 4 grid with two filled squares.
        const int left = 24, top = 6, cell = 8;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const bool filled = (row == 1 && column == 2) || (row == 3 && column == 0);
                p.setBrush(filled ? fill : kWhite);
                // An outlined rectangle paints one pixel beyond its width and height, so
                // neighbouring cells share a border line. The filled cells land at (40, 14) and
                // (24, 30).
                p.drawRect(left + column * cell, top + row * cell, cell, cell);
            }
        }
        break;
    }
    case LargeIcon::Question: {
        QFont font = FaceFont(40, true);
        p.setFont(font);
        // Text takes its colour from the pen, not the brush, so the fill colour has to be set here
        // again.
        p.setPen(fill);
        p.drawText(QRect(0, 0, 78, 46), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}

// The corners of a QRect are its last pixels, not one past them: the box (9, 9, 10, 10) gives
// diagonals between 9 and 18. The square caps reach a little beyond these ends.
void DrawCross(QPainter& p, const QRect& box, const QColor& colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// A round-cornered button body of a window button.
void DrawWindowButtonBody(QPainter& p, const QRect& rect, const QColor& fill) {
    p.setPen(QPen(kBlack, 1));
    p.setBrush(fill);
    p.drawRoundedRect(rect, 4, 4);
}

}  // namespace

// The cast yields null when there is no application object or only a non-GUI one; the ratio is
// then 1, so pictures can still be requested.
qreal DeviceRatio() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

// The families are tried in order until one is installed. The size is in pixels, not points, so
// text keeps its proportion to the fixed coordinates whatever the screen's DPI.
QFont WindowFont(int pixel_size) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(pixel_size);
    return font;
}

QImage Background(qreal ratio) {
    QImage image = Canvas(kWindowSize, ratio);
    image.fill(kBlack);  // the 1-pixel lines between the areas stay black
    QPainter p(&image);
    // Rectangles built from two points include both. The title therefore covers rows 1 to 33 and
    // the next fill starts at 35, leaving row 34 as a black line; moving one edge means moving its
    // neighbour.
    p.fillRect(QRect(QPoint(1, 1), QPoint(638, 33)), kTitleGreen);
    p.fillRect(QRect(QPoint(1, 35), QPoint(638, 35)), kWhite);
    p.fillRect(QRect(QPoint(1, 37), QPoint(638, 105)), kToolOrange);
    p.fillRect(QRect(QPoint(1, 107), QPoint(439, 478)), kPageGrey);
    p.fillRect(QRect(QPoint(441, 107), QPoint(441, 478)), kWhite);
    p.fillRect(QRect(QPoint(443, 107), QPoint(638, 478)), kToolOrange);

    // The white field behind the page view.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Antialiasing is switched on only after the flat areas are filled. The .5 coordinates centre
    // the 1-pixel outline on pixels, as in DrawCaptionFrame.
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(QPointF(15.5, 117.5), QPointF(422.5, 424.5)), 9, 9);

    // The two frames of the right column: the search modes above, the letters below.
    DrawCaptionFrame(p, QRect(QPoint(452, 118), QPoint(629, 289)), QStringLiteral("кроссворд"), kToolOrange);
    DrawCaptionFrame(p, QRect(QPoint(448, 306), QPoint(633, 450)), QStringLiteral("алфавит"), kToolOrange);
    return image;
}

QImage ModePanel(const QString& caption, QSize size, qreal ratio) {
    QImage image = Canvas(size, ratio);
    image.fill(kToolOrange);
    QPainter p(&image);
    // The frame leaves 4 pixels free at both sides and 5 at the bottom; the 8 at the top make room
    // for the caption, which sticks out above the frame. A panel 180 wide has its frame from x = 4
    // to 175.
    DrawCaptionFrame(p, QRect(QPoint(4, 8), QPoint(size.width() - 5, size.height() - 6)), caption, kToolOrange);
    return image;
}

QImage ArticlePanel(qreal ratio) {
    QImage image = Canvas(QSize(350, 300), ratio);
    // The black shows through as a 1-pixel border and as the dividing line at row 33, between the
    // title ending at 32 and the body starting at 34.
    image.fill(kBlack);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(1, 1), QPoint(348, 32)), kTitleGreen);
    p.fillRect(QRect(QPoint(1, 34), QPoint(348, 298)), kPanelColour);
    return image;
}

Faces LargeButton(LargeIcon icon, const QString& caption, qreal ratio) {
    // The outer lambda copies what it captures because the hover function keeps it after this call
    // returns. The inner one may capture by reference, since DrawFace runs it before returning.
    const auto draw = [=](const QColor& icon_fill, const QColor& text, bool bold) {
        return DrawFace(QSize(78, 66), ratio, kFaceGreen, [&](QPainter& p) {
            DrawLargeIcon(p, icon, icon_fill);
            p.setFont(FaceFont(12, bold));
            p.setPen(text);
            // The icon fills rows 0 to 45 and the caption box starts at 48, so the two do not
            // overlap.
            p.drawText(QRect(0, 48, 78, 16), Qt::AlignCenter, caption);
        });
    };
    // The redraw function calls LargeButton again with the new ratio, so the resting and hover
    // pictures of the result agree in resolution. The other buttons work the same way.
    return MakeFaces(draw(kIconBlue, kBlack, false), [draw] { return draw(kIconHover, kIconHover.darker(130), true); }, kFaceGreen,
                     [icon, caption](qreal r) { return LargeButton(icon, caption, r); });
}

Faces MinimiseButton(qreal ratio) {
    const auto draw = [=](const QColor& body, const QColor& sign) {
        return DrawFace(QSize(23, 23), ratio, kFaceGreen, [&](QPainter& p) {
            DrawWindowButtonBody(p, QRect(1, 1, 20, 20), body);
            // Eleven pixels wide from x = 6, the bar ends at 16 and is centred on the body, which
            // spans 1 to 21.
            p.fillRect(QRect(6, 13, 11, 3), sign);
        });
    };
    return MakeFaces(draw(QColor(88, 150, 110), kWhite), [draw] { return draw(QColor(180, 230, 195), kIconHover); }, kFaceGreen,
                     [](qreal r) { return MinimiseButton(r); });
}

// The transparent colour is a parameter here, unlike the other buttons, so the caller can match
// the background under the button. It arrives by reference, but both lambdas store their own copy,
// so a temporary colour is fine.
Faces CloseButton(const QColor& transparent, qreal ratio) {
    const auto draw = [=](const QColor& body, const QColor& sign) {
        return DrawFace(QSize(29, 29), ratio, transparent, [&](QPainter& p) {
            DrawWindowButtonBody(p, QRect(2, 2, 24, 24), body);
            DrawCross(p, QRect(9, 9, 10, 10), sign);
        });
    };
    return MakeFaces(draw(QColor(88, 150, 110), kWhite), [draw] { return draw(QColor(196, 60, 40), kWhite); }, transparent,
                     [transparent](qreal r) { return CloseButton(transparent, r); });
}

Faces NotepadButton(qreal ratio) {
    const auto draw = [=](const QColor& ink) {
        return DrawFace(QSize(55, 47), ratio, kPageGrey, [&](QPainter& p) {
            p.setPen(QPen(kBlack, 1));
            p.setBrush(QColor(255, 250, 205));
            p.drawRect(15, 6, 24, 34);
            p.setBrush(ink);
            // Painted over the top edge of the sheet, which begins at y = 6, so the order matters.
            p.drawRect(15, 3, 24, 6);  // the binding
            p.setPen(QPen(ink, 1));
            for (int y = 15; y <= 35; y += 5) p.drawLine(19, y, 35, y);
        });
    };
    return MakeFaces(draw(kIconBlue), [draw] { return draw(kIconHover); }, kPageGrey,
                     [](qreal r) { return NotepadButton(r); });
}

Faces MagnifierButton(qreal ratio) {
    const auto draw = [=](const QColor& ring) {
        return DrawFace(QSize(55, 47), ratio, kPageGrey, [&](QPainter& p) {
            p.setPen(QPen(ring, 6, Qt::SolidLine, Qt::RoundCap));
            // The handle goes first so that the ring hides its upper end. That end is about 11.3
            // pixels from the ring's centre, inside the outer radius of 13 but outside the lens
            // radius of 9.
            p.drawLine(33, 28, 43, 39);
            p.setPen(QPen(kBlack, 1));
            p.setBrush(ring);
            p.drawEllipse(QPoint(25, 20), 13, 13);
            p.setBrush(QColor(205, 230, 250));
            // The smaller disc leaves a band 4 pixels wide of the ring colour around the lens.
            p.drawEllipse(QPoint(25, 20), 9, 9);
        });
    };
    return MakeFaces(draw(kIconBlue), [draw] { return draw(kIconHover); }, kPageGrey,
                     [](qreal r) { return MagnifierButton(r); });
}

Faces LetterButton(const QString& letter, qreal ratio) {
    const auto draw = [=](const QColor& body, const QColor& text) {
        return DrawFace(QSize(25, 25), ratio, kToolOrange, [&](QPainter& p) {
            p.setPen(QPen(kBlack, 1));
            p.setBrush(body);
            p.drawEllipse(QRect(1, 1, 22, 22));
            p.setFont(FaceFont(13, true));
            p.setPen(text);
            // The text box is 23 pixels wide, one more than the ellipse's rectangle, to match what
            // the outlined circle really covers and keep the letter centred.
            p.drawText(QRect(1, 1, 23, 23), Qt::AlignCenter, letter);
        });
    };
    return MakeFaces(draw(QColor(236, 150, 60), kBlack), [draw] { return draw(QColor(255, 222, 100), kIconHover); }, kToolOrange,
                     [letter](qreal r) { return LetterButton(letter, r); });
}

Faces CaptionButton(const QString& caption, qreal ratio) {
    const auto draw = [=](const QColor& body, const QColor& text) {
        return DrawFace(QSize(117, 20), ratio, kToolOrange, [&](QPainter& p) {
            p.setPen(QPen(kBlack, 1));
            p.setBrush(body);
            // With its outline this covers 1 to 115 across and 1 to 18 down, the same area as the
            // caption's box below. A radius of 8 on a height of 17 makes the ends nearly half
            // circles.
            p.drawRoundedRect(QRect(1, 1, 114, 17), 8, 8);
            p.setFont(FaceFont(12, true));
            p.setPen(text);
            p.drawText(QRect(1, 1, 115, 18), Qt::AlignCenter, caption);
        });
    };
    return MakeFaces(draw(QColor(236, 150, 60), kBlack), [draw] { return draw(QColor(255, 222, 100), kIconHover); }, kToolOrange,
                     [caption](qreal r) { return CaptionButton(caption, r); });
}

// Only the disc changes on hover; the question mark stays red in both states, so the drawing
// function takes a single colour.
Faces HelpButton(qreal ratio) {
    const auto draw = [=](const QColor& body) {
        return DrawFace(QSize(20, 20), ratio, kToolOrange, [&](QPainter& p) {
            p.setPen(QPen(kBlack, 1));
            p.setBrush(body);
            p.drawEllipse(QRect(1, 1, 17, 17));
            p.setFont(FaceFont(14, true));
            p.setPen(QColor(220, 0, 0));
            p.drawText(QRect(1, 1, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
        });
    };
    return MakeFaces(draw(kWhite), [draw] { return draw(QColor(255, 222, 100)); }, kToolOrange,
                     [](qreal r) { return HelpButton(r); });
}

QCursor PointingHand() {
    // 'X' black, 'o' white, ' ' see-through; the fingertip is the hot spot.
    static const std::array<const char*, 22> kRows = {
        "XXX             ",
        "XooX            ",
        "XoooX           ",
        " XoooX          ",
        "  XoooX         ",
        "   XoooXXX      ",
        "    XoooooXX    ",
        "    XooXoooXXX  ",
        "   XXoooXooXooX ",
        "  XooXoooXooXooX",
        "  XoooooooooooX ",
        "   XooooooooooX ",
        "    XoooooooooX ",
        "     XooooooooX ",
        "      XooooooX  ",
        "       XooooX   ",
        "        XXXX    ",
    };
    // The cursor needs two one-bit pictures: the mask says where it is opaque, the bits say black
    // or white there. Both start uninitialised and are cleared to 0, which leaves everything
    // outside the drawn rows see-through.
    QImage bits(32, 32, QImage::Format_Mono);
    QImage mask(32, 32, QImage::Format_Mono);
    // Index 1 is black, the colour QBitmap takes as a set bit.
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < static_cast<int>(kRows.size()); ++y) {
        // The array has 22 slots but 17 rows are given; the rest are null pointers, and reading
        // characters through one would be invalid. Rows can be added up to the array's size
        // without touching the loop.
        if (!kRows[y]) break;
        for (int x = 0; kRows[y][x] != '\0'; ++x) {
            const char c = kRows[y][x];
            if (c == ' ') continue;
            // Both black and white pixels set the mask. Without it a white pixel would have 0 in
            // both pictures and vanish.
            mask.setPixel(x, y, 1);
            bits.setPixel(x, y, c == 'X' ? 1 : 0);
        }
    }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), 0, 0);
}

}  // namespace skin
