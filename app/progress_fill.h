// The splash window's progress bar: a lowered bevel, a gradient fill in the
// active-caption colour and the position as a percentage. The position is one
// byte; advancing adds the step to it (wrapping as a byte does).
#pragma once

#include <QWidget>

#include <cstdint>

class ProgressFill : public QWidget {
    Q_OBJECT
public:
    explicit ProgressFill(QWidget* parent);

    std::uint8_t Position() const { return position_; }
    void SetPosition(std::uint8_t position);
    std::uint8_t Step() const { return step_; }
    // position := position + step, redrawn at once.
    void StepIt();

signals:
    void Advanced(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint8_t position_ = 0;
    std::uint8_t step_ = 10;
    std::uint8_t max_ = 100;
};
