/*
 * Builds the find dialog's controls once, in the constructor, and reads them back on demand.
 * Pressing find-next only emits Find; the text and options are fetched separately through State.
 * Cancel hides the window, so the controls keep their contents.
 */
#include "app/find_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    up_ = new QRadioButton(QStringLiteral("Вверх"), direction);
    down_ = new QRadioButton(QStringLiteral("Вниз"), direction);
    // Both radio buttons have the group box as parent, which makes them exclusive: checking one
    // unchecks the other.
    down_->setChecked(true);
    auto* direction_layout = new QHBoxLayout(direction);
    direction_layout->addWidget(up_);
    direction_layout->addWidget(down_);
    find_next_ = new QPushButton(QStringLiteral("Найти далее"), this);
    find_next_->setDefault(true);
    // Set by hand because the field starts empty and textChanged fires only on a change; from then
    // on the handler below keeps the button in step with the text.
    find_next_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(find_text_, 0, 1, 1, 2);
    grid->addWidget(find_next_, 0, 3);
    grid->addWidget(whole_word_, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel_, 1, 3);
    grid->addWidget(match_case_, 2, 0, 1, 2);

    connect(find_text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { find_next_->setEnabled(!text.isEmpty()); });
    connect(find_next_, &QPushButton::clicked, this, &FindDialog::Find);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::hide);
}

std::optional<dictionary::FindDialogState> FindDialog::State() const {
    const std::optional<std::string> text = platform::Utf8ToCp1251(find_text_->text().toStdString());
    // A text that cannot be converted yields no state at all, never a shortened one, so callers
    // must test the result before using it.
    if (!text) return std::nullopt;
    dictionary::FindDialogState state;
    state.find_text = *text;
    state.down = down_->isChecked();
    state.whole_word = whole_word_->isChecked();
    state.match_case = match_case_->isChecked();
    return state;
}
