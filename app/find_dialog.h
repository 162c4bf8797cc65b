// The user's find dialog of the page view: modeless, Russian labels; it keeps
// its find text and options between uses for as long as the program runs.
// The search always runs forward from the caret, so the dialog offers no
// direction and says what it does. It opens beside the page text, never over
// it (see FindDialogPlace).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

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

    // Shows the dialog clear of the page text: placed anew when it opens,
    // left where the user put it while it stays open.
    void ShowBeside(const QRect& page_text, const QRect& window);

    QLineEdit* find_text_;
    QCheckBox* whole_word_;
    QCheckBox* match_case_;
    QPushButton* find_next_;
    QPushButton* cancel_;

signals:
    void Find();  // each press of the find-next button
};

// Where a dialog of frame size `dialog` goes so that it covers nothing of the
// page text (global rectangles): over the right-hand column of the window,
// beside the page text, where the screen has room; else right of the window,
// left of it, below it, above it; where none fits, the place of these that
// covers the least of the page text. The result lies on the screen wherever
// the dialog fits on it.
QPoint FindDialogPlace(const QRect& page_text, const QRect& window, const QSize& dialog, const QRect& screen);
