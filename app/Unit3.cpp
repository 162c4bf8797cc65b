// The about window TForm3: its picture, shown modally and hidden again by a click.
#include "app/Unit3.h"

#include <QMouseEvent>

#include "app/Unit2.h"
#include "app/skin.h"

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The position is in the label's own coordinates, so a press dragged off the picture and
    // released outside it emits nothing.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(347, 246);
    Image1 = new ClickablePicture(this);
    Image1->setGeometry(0, 0, 351, 249);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(Image1, &ClickablePicture::clicked, this, &TForm3::Image1Click);
    FormCreate();
}

void TForm3::FormCreate() { Image1->setCursor(skin::PointingHand()); }

void TForm3::Image1Click() { done(QDialog::Accepted); }  // hides the window; it is shown again later
