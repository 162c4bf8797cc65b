#include "app/picture_button.h"

#include <QPainter>

PictureButton::PictureButton(const skin::Faces& faces, QWidget* parent)
    : QAbstractButton(parent), redraw_(faces.redraw), size_(faces.normal.deviceIndependentSize().toSize()) {
    // Reached with Tab and pressed with Space; a click leaves the focus where
    // it was (in the field being typed into).
    setFocusPolicy(Qt::TabFocus);
    SetFaces(faces);
    resize(size_);
}

void PictureButton::SetFaces(const skin::Faces& faces) {
    faces_ = faces;
    faces_.redraw = nullptr;  // kept once, in redraw_
    normal_face_ = QPixmap();
    hover_face_ = QPixmap();
}

const QPixmap& PictureButton::CurrentFace() const {
    QPixmap& face = hover_ ? hover_face_ : normal_face_;
    if (face.isNull()) face = KeyOut(hover_ ? faces_.Hover() : faces_.normal, faces_.transparent);
    return face;
}

QPixmap PictureButton::KeyOut(const QImage& face, const QColor& transparent) {
    QImage image = face.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked out of the comparison, so key 0xFF00FF matches the opaque pixel
            // 0xFFFF00FF; storing 0 clears its alpha along with its colour.
            if ((line[x] & RGB_MASK) == key) line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

void PictureButton::paintEvent(QPaintEvent*) {
    // A face drawn for another screen would be scaled, and blurred, by the painter.
    const qreal ratio = devicePixelRatioF();
    if (redraw_ && !qFuzzyCompare(faces_.normal.devicePixelRatio(), ratio)) SetFaces(redraw_(ratio));
    QPainter painter(this);
    painter.drawPixmap(0, 0, CurrentFace());
    if (hasFocus()) {
        // The keyboard's place: a dotted frame just inside the button.
        QPen pen(Qt::black, 1, Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PictureButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void PictureButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void PictureButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
