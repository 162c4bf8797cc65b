/*
 * Keeps a one-byte position and paints it as a bar with a percentage. Changes call repaint, not
 * update, so the bar moves even while the caller holds up the event loop.
 */
#include "app/progress_fill.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "app/skin.h"

ProgressFill::ProgressFill(QWidget* parent) : QWidget(parent) {}

void ProgressFill::SetPosition(std::uint8_t position) {
    position_ = position;
    repaint();
}

void ProgressFill::StepIt() {
    // Computed as int, then cut to a byte: 250 + 10 becomes 4.
    position_ = static_cast<std::uint8_t>(position_ + step_);
    repaint();
    emit Advanced(position_);
}

void ProgressFill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, QColor(212, 208, 200));
    // Lowered bevel: dark above and left, light below and right.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(all.topLeft(), all.topRight());
    p.drawLine(all.topLeft(), all.bottomLeft());
    p.setPen(QColor(255, 255, 255));
    p.drawLine(all.bottomLeft(), all.bottomRight());
    p.drawLine(all.topRight(), all.bottomRight());

    // The position can exceed max_, so the drawing caps it while position_ keeps its value.
    const int shown = std::min<int>(position_, max_);
    const QRect inside = all.adjusted(1, 1, -1, -1);
    // Multiplying first keeps the fraction: 251 pixels at position 50 give 12550 / 100 = 125.
    const QRect filled(inside.topLeft(), QSize(inside.width() * shown / max_, inside.height()));
    QLinearGradient gradient(inside.topLeft(), inside.topRight());
    gradient.setColorAt(0, QColor(10, 36, 106));    // active caption
    gradient.setColorAt(1, QColor(166, 202, 240));  // its gradient end
    p.fillRect(filled, gradient);

    p.setFont(skin::WindowFont(11));
    p.setPen(shown * 2 >= max_ ? Qt::white : Qt::black);
    p.drawText(inside, Qt::AlignCenter, QStringLiteral("%1%").arg(shown));
}
