// The user's find dialog of the page view: modeless, Russian labels; it keeps
// its find text and options between uses for as long as the program runs.
// The direction is shown but the search always runs forward.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

#include "dictionary/find_in_page.h"

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);

    // The find text in code page 1251 and the options; nothing when the text
    // holds a character that code page 1251 (and so the page) cannot hold.
    std::optional<dictionary::FindDialogState> State() const;
    QString FindText() const { return find_text_->text(); }

    QLineEdit* find_text_;
    QCheckBox* whole_word_;
    QCheckBox* match_case_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* find_next_;
    QPushButton* cancel_;

signals:
    void Find();  // each press of the find-next button
};
