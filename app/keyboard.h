// The main window from the keyboard. Every key calls the handler the mouse
// calls for the same thing (the double-click of a list, the искать button,
// назад and вперед, the magnifying glass, the close cross of the article):
//
//   Enter in поиск            opens the selected hit, or the first one
//   Enter in кроссворд/словарь runs the search; again (the query unchanged)
//                              opens the selected or first hit
//   Down/Up in a field         moves into its list; Up on the list's first
//                              row goes back to the field
//   Enter in a list            its double-click
//   Ctrl+F                     the find dialog, the page's selection as its text
//   F3, Shift+F3               find next (the search always runs forward)
//   Escape                     closes the article panel, then the find dialog
//   Alt+Left, Alt+Right        назад, вперед
//   Ctrl+L, a letter typed     the focus to поиск with its text selected (the
//     in the page              letter typed replaces it)
//   Ctrl+P                     pronounces the selection or the headword at
//                              the caret (also «Произнести» on the views'
//                              right-click menu)
//   Tab                        the controls in reading order; Space presses a
//                              button
#pragma once

#include <QObject>

#include "app/speech.h"

class QKeyEvent;
class QLineEdit;
class QListView;
class RichTextViewWidget;
class TForm1;

class MainWindowKeys : public QObject {
    Q_OBJECT
public:
    explicit MainWindowKeys(TForm1& form);

    // The key handlers (public for the tests).
    void FindKey();          // Ctrl+F
    void FindNextKey();      // F3, Shift+F3
    void EscapeKey();        // Escape
    void SearchFieldKey();   // Ctrl+L
    void PronounceKey();     // Ctrl+P
    // The view Ctrl+P and the menu speak from: the article while it has the
    // focus, otherwise the page.
    RichTextViewWidget* SpokenView() const;
    app::Pronouncer& Pronunciation() { return pronouncer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SearchMode {
        QLineEdit* field;
        QListView* list;
        void (TForm1::*search)();      // nullptr: the field searches as it changes
        void (TForm1::*open_hit)();
        bool searched = false;         // the list holds the hits of the field's text
    };
    bool FieldKey(SearchMode& mode, QKeyEvent* key);
    bool ListKey(SearchMode& mode, QKeyEvent* key);
    bool ViewKey(QKeyEvent* key);
    void SetTabOrder();

    TForm1& form_;
    SearchMode modes_[3];
    app::Pronouncer pronouncer_;
};
