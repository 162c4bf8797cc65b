// The about window: one picture that closes the window when clicked. Created
// hidden at start-up, shown modally by the about button, hidden (not
// destroyed) again by a click on its picture.
#pragma once

#include <QDialog>
#include <QLabel>

class ClickablePicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    void FormCreate();   // the pointing hand for the picture
    void Image1Click();  // closes the window

    ClickablePicture* Image1;
};
