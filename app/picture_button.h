// A picture button: two face pictures, the normal one and the one shown while
// the pointer is over the button; one colour of the faces is see-through, so
// the face blends into whatever lies behind the button. The faces are drawn at
// the device pixel ratio of the button's screen and drawn again when the
// button finds itself on a screen of another ratio; its size stays logical.
// Tab reaches it (a dotted frame shows the focus) and Space presses it.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "app/skin.h"

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const skin::Faces& faces, QWidget* parent);

    bool ShowsHoverFace() const { return hover_; }
    // The face as it is drawn now (for tests and screenshots).
    const QPixmap& CurrentFace() const;
    QSize sizeHint() const override { return size_; }

    // Pixels of exactly the transparent colour become see-through; the face
    // keeps its device pixel ratio.
    static QPixmap KeyOut(const QImage& face, const QColor& transparent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetFaces(const skin::Faces& faces);

    std::function<skin::Faces(qreal)> redraw_;
    QSize size_;
    // The drawn faces; each is keyed out into its pixmap when it is first
    // shown, so a face the pointer never reaches costs no conversion, and the
    // window's creation none at all.
    skin::Faces faces_;
    mutable QPixmap normal_face_;
    mutable QPixmap hover_face_;
    bool hover_ = false;
};
