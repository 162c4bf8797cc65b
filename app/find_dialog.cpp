/*
 * Builds the find dialog, hands out its settings and chooses where it opens. The dialog does no
 * searching: a press of the find-next button is passed on as the signal Find, and State() then
 * reads the widgets afresh, so they are the only store of the text and options. ShowBeside
 * measures the dialog with its frame and leaves the choice of place to FindDialogPlace, which
 * works on rectangles alone and touches no widget.
 */
#include "app/find_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/codepage.h"

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);

    auto* label = new QLabel(QStringLiteral("Что:"), this);
    find_text_ = new QLineEdit(this);
    label->setBuddy(find_text_);
    whole_word_ = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    match_case_ = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    auto* forward = new QLabel(QStringLiteral("Поиск идет вперед от курсора."), this);
    forward->setEnabled(false);  // a remark, drawn as one
    find_next_ = new QPushButton(QStringLiteral("Найти далее"), this);
    find_next_->setDefault(true);
    // The field starts empty and textChanged comes only with a change, so the button must start
    // disabled by hand.
    find_next_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(find_text_, 0, 1);
    grid->addWidget(find_next_, 0, 2);
    grid->addWidget(whole_word_, 1, 0, 1, 2);
    grid->addWidget(cancel_, 1, 2);
    grid->addWidget(match_case_, 2, 0, 1, 2);
    grid->addWidget(forward, 3, 0, 1, 3);
    setTabOrder(find_text_, whole_word_);
    setTabOrder(whole_word_, match_case_);
    setTabOrder(match_case_, find_next_);
    setTabOrder(find_next_, cancel_);

    connect(find_text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { find_next_->setEnabled(!text.isEmpty()); });
    connect(find_next_, &QPushButton::clicked, this, &FindDialog::Find);
    // Hiding leaves the widgets as they are, so the next opening finds the same text and options.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::hide);
}

std::optional<dictionary::FindDialogState> FindDialog::State() const {
    const std::optional<std::string> text = platform::Utf8ToCp1251(find_text_->text().toStdString());
    if (!text) return std::nullopt;
    dictionary::FindDialogState state;
    state.find_text = *text;
    state.down = true;  // the only direction there is
    state.whole_word = whole_word_->isChecked();
    state.match_case = match_case_->isChecked();
    return state;
}

void FindDialog::ShowBeside(const QRect& page_text, const QRect& window) {
    if (!isVisible()) {
        // Style and fonts must be in place before adjustSize() measures, or the size used for the
        // placing could be off.
        ensurePolished();
        adjustSize();
        // The frame the window manager adds is known only once the dialog
        // has been shown; before that the frame of the main window stands in.
        const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
        QSize frame_extra(0, 0);
        // A frame size that differs from the plain size shows that the dialog's own frame is
        // known. Otherwise the main window's is borrowed: 808x630 around 800x600 adds 8x30.
        if (isWindow() && frameGeometry().size() != size()) {
            frame_extra = frameGeometry().size() - size();
        } else if (main && main->frameGeometry().size() != main->size()) {
            frame_extra = main->frameGeometry().size() - main->size();
        }
        QScreen* screen = main && main->screen() ? main->screen() : this->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect(window.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
        const QPoint frame_at = FindDialogPlace(page_text, window, size() + frame_extra, available);
        // move() places the frame's top-left corner.
        move(frame_at);
    }
    show();
    raise();
    activateWindow();
}

QPoint FindDialogPlace(const QRect& page_text, const QRect& window, const QSize& dialog, const QRect& screen) {
    constexpr int kGap = 4;
    const int top = std::max(window.top(), screen.top());
    const std::vector<QPoint> places{
        {page_text.right() + 1 + kGap, page_text.top()},           // over the right-hand column
        {window.right() + 1 + kGap, top},                          // right of the window
        {window.left() - kGap - dialog.width(), top},              // left of it
        {window.left(), window.bottom() + 1 + kGap},               // below it
        {window.left(), window.top() - kGap - dialog.height()},    // above it
    };
    // Kept on the screen, each place moves no further than it must; a place
    // is taken when, so kept, it covers nothing of the page text.
    const auto on_screen = [&](QPoint at) {
        // With a screen 1920 wide from 0 and a dialog 300 wide, x stays within 0 to 1620. The
        // inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a dialog wider than the screen then starts at its left edge.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - dialog.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - dialog.height())));
        return at;
    };
    const auto covered = [&](QPoint at) {
        const QRect overlap = QRect(at, dialog).intersected(page_text);
        // Widened before the multiplication, so the area is not computed in int.
        return overlap.isEmpty() ? 0LL : static_cast<long long>(overlap.width()) * overlap.height();
    };
    QPoint best = on_screen(places.front());
    long long least = covered(best);
    for (const QPoint& place : places) {
        const QPoint at = on_screen(place);
        const long long area = covered(at);
        // The order of the list is the order of preference: the first place clear of the text
        // wins, even if a later one is clear too.
        if (area == 0) return at;
        // Strictly less, so of places covering equally much the earlier one stays.
        if (area < least) {
            least = area;
            best = at;
        }
    }
    return best;
}
