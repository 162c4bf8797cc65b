// A picture button: two face pictures, the normal one and the one shown while
// the pointer is over the button; one colour of the faces is see-through, so
// the face blends into whatever lies behind the button.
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
    const QPixmap& CurrentFace() const { return hover_ ? hover_face_ : normal_face_; }
    QSize sizeHint() const override { return normal_face_.size(); }

    // Pixels of exactly the transparent colour become see-through.
    static QPixmap KeyOut(const QImage& face, const QColor& transparent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap normal_face_;
    QPixmap hover_face_;
    bool hover_ = false;
};
