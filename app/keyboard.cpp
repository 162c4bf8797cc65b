#include "app/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QToolTip>

#include "app/Unit1.h"
#include "app/message_box.h"
#include "app/rich_text_view.h"

namespace {

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

bool HasCommandModifier(const QKeyEvent* key) {
    return key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

void MoveInto(QListView* list, int row) {
    QAbstractItemModel* model = list->model();
    if (!model || model->rowCount() == 0) return;
    row = std::clamp(row, 0, model->rowCount() - 1);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model->index(row, 0));
    list->scrollTo(model->index(row, 0));
}

}  // namespace

MainWindowKeys::MainWindowKeys(TForm1& form)
    : QObject(&form),
      form_(form),
      modes_{{form.EditSearch, form.ListBoxEnd, nullptr, &TForm1::ListBoxEndDblClick},
             {form.EditCross, form.ListBoxEndCross, &TForm1::LMDMMButton5Click, &TForm1::ListBoxEndCrossDblClick},
             {form.Edit1, form.ListBoxEndB, &TForm1::LMDMMButton9Click, &TForm1::ListBoxEndBDblClick}},
      pronouncer_(form.Words()) {
    const auto on_key = [this](QKeySequence keys, auto handler, QWidget* window) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [handler] { app::RunHandler(handler); });
    };
    TForm1* f = &form_;
    on_key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FindKey(); }, f);
    on_key(QKeySequence(Qt::Key_F3), [this] { FindNextKey(); }, f);
    on_key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindNextKey(); }, f);
    on_key(QKeySequence(Qt::Key_Escape), [this] { EscapeKey(); }, f);
    on_key(QKeySequence(Qt::ALT | Qt::Key_Left), [f] { f->LMDMMButton7Click(); }, f);
    on_key(QKeySequence(Qt::ALT | Qt::Key_Right), [f] { f->LMDMMButton8Click(); }, f);
    on_key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { SearchFieldKey(); }, f);
    on_key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PronounceKey(); }, f);
    // The find dialog is a window of its own: F3 there finds next too.
    on_key(QKeySequence(Qt::Key_F3), [f] { f->FindDialog2Find(); }, f->FindDialog2);
    on_key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [f] { f->FindDialog2Find(); }, f->FindDialog2);

    for (SearchMode& mode : modes_) {
        mode.field->installEventFilter(this);
        mode.list->installEventFilter(this);
        // The list holds the hits of the field's text until the text changes.
        connect(mode.field, &QLineEdit::textChanged, this, [&mode] { mode.searched = false; });
    }
    // поиск, кроссворд and словарь show their panel (the handlers the mouse
    // reaches); the focus then goes to its field, so what is typed next is
    // searched there, not in поиск through the page's letter key.
    const std::pair<int, SearchMode*> mode_buttons[] = {{1, &modes_[0]}, {2, &modes_[1]}, {3, &modes_[2]}};
    for (const auto& [number, mode] : mode_buttons) {
        connect(form_.Button(number), &QAbstractButton::clicked, this, [field = mode->field] {
            if (field->isVisible()) field->setFocus(Qt::OtherFocusReason);
        });
    }
    // искать pressed with the mouse has searched as well.
    connect(form_.Button(5), &QAbstractButton::clicked, this, [this] { modes_[1].searched = true; });
    connect(form_.Button(9), &QAbstractButton::clicked, this, [this] { modes_[2].searched = true; });
    form_.RichEdit1->installEventFilter(this);
    form_.RichEdit2->installEventFilter(this);
    // «Произнести» on the right-click menu of both views.
    for (QWidget* widget : {form_.RichEdit1, form_.RichEdit2}) {
        auto* view = qobject_cast<RichTextViewWidget*>(widget);
        if (view) view->SetContextMenuExtension([this, view](QMenu& menu) { pronouncer_.AddMenuItem(menu, *view); });
    }
    SetTabOrder();
}

void MainWindowKeys::SetTabOrder() {
    // Reading order: the search panel (only the shown one takes the focus),
    // the page and its buttons, the article, then the tool strip, the letters
    // and the window buttons.
    std::vector<QWidget*> order{form_.EditSearch, form_.ListBoxEnd, form_.Button(16),
                                form_.EditCross, form_.ListBoxEndCross, form_.Button(5), form_.Button(15),
                                form_.Edit1, form_.ListBoxEndB, form_.Button(9), form_.Button(14),
                                form_.RichEdit1, form_.Button(12), form_.Button(6),
                                form_.RichEdit2, form_.Button(13),
                                form_.Button(7), form_.Button(8), form_.Button(1), form_.Button(3), form_.Button(2),
                                form_.Button(4)};
    for (int number = 1; number <= 33; ++number) order.push_back(form_.LetterButton(number));
    for (int number : {17, 10, 11}) order.push_back(form_.Button(number));
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    app::RunHandler([&] {
        for (SearchMode& mode : modes_) {
            if (watched == mode.field) handled = FieldKey(mode, key);
            if (watched == mode.list) handled = ListKey(mode, key);
        }
        if (watched == form_.RichEdit1 || watched == form_.RichEdit2) handled = ViewKey(key);
    });
    return handled;
}

bool MainWindowKeys::FieldKey(SearchMode& mode, QKeyEvent* key) {
    if (HasCommandModifier(key)) return false;
    if (IsEnter(key)) {
        if (mode.search && !mode.searched) {
            (form_.*mode.search)();
            mode.searched = true;
        } else {
            (form_.*mode.open_hit)();
        }
        return true;
    }
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        const QModelIndex current = mode.list->currentIndex();
        MoveInto(mode.list, current.isValid() ? current.row() : 0);
        return true;
    }
    return false;
}

bool MainWindowKeys::ListKey(SearchMode& mode, QKeyEvent* key) {
    if (HasCommandModifier(key)) return false;
    if (IsEnter(key)) {
        (form_.*mode.open_hit)();
        return true;
    }
    const QModelIndex current = mode.list->currentIndex();
    if (key->key() == Qt::Key_Up && (!current.isValid() || current.row() == 0)) {
        mode.field->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool MainWindowKeys::ViewKey(QKeyEvent* key) {
    if (HasCommandModifier(key)) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isLetter()) return false;
    // Typing into the page starts a new prefix query with what is typed.
    SearchFieldKey();
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QApplication::sendEvent(form_.EditSearch, &copy);
    return true;
}

void MainWindowKeys::FindKey() {
    auto* page = qobject_cast<RichTextViewWidget*>(form_.RichEdit1);
    const QString selected = page ? page->SelectedText() : QString();
    // A selection of one line becomes the find text; a longer one is not
    // what anyone would look for.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n'))) form_.FindDialog2->find_text_->setText(selected);
    form_.LMDMMButton6Click();
    form_.FindDialog2->find_text_->setFocus();
    form_.FindDialog2->find_text_->selectAll();
}

void MainWindowKeys::FindNextKey() {
    if (form_.FindDialog2->FindText().isEmpty()) {
        FindKey();  // nothing to find yet: ask for it
        return;
    }
    form_.FindDialog2Find();
}

void MainWindowKeys::EscapeKey() {
    if (form_.Panel6->isVisible()) {
        // The focus in the article goes back to the page, not to whatever
        // follows the article in the Tab order.
        QWidget* focus = QApplication::focusWidget();
        const bool in_article = focus && (focus == form_.Panel6 || form_.Panel6->isAncestorOf(focus));
        form_.LMDMMButton13Click();
        if (in_article) form_.RichEdit1->setFocus(Qt::OtherFocusReason);
    } else if (form_.FindDialog2->isVisible()) {
        form_.FindDialog2->hide();
    }
}

void MainWindowKeys::SearchFieldKey() {
    if (!form_.Panel3->isVisible()) form_.LMDMMButton1Click();
    form_.EditSearch->setFocus(Qt::ShortcutFocusReason);
    form_.EditSearch->selectAll();
}

RichTextViewWidget* MainWindowKeys::SpokenView() const {
    if (form_.Panel6->isVisible() && form_.RichEdit2->hasFocus()) return qobject_cast<RichTextViewWidget*>(form_.RichEdit2);
    return qobject_cast<RichTextViewWidget*>(form_.RichEdit1);
}

void MainWindowKeys::PronounceKey() {
    RichTextViewWidget* view = SpokenView();
    if (!view) return;
    const QString why = pronouncer_.Pronounce(*view);
    // Nothing to say, or no voice: said where the user looks, never in a box.
    if (!why.isEmpty())
        QToolTip::showText(view->mapToGlobal(view->rect().center()), why, view, QRect(), 4000);
}
