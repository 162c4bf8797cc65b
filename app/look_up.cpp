/*
 * Feeds a word through the form's own search field and list, so the hit is picked from the results
 * the form itself computed.
 */
#include "app/look_up.h"

#include "app/Unit1.h"
#include "platform/codepage.h"

namespace app {

std::optional<std::size_t> HitForWord(const std::vector<dictionary::PrefixHit>& hits, std::size_t base_rows,
                                      std::string_view query_1251) {
    if (hits.empty()) return std::nullopt;
    if (base_rows > 0) return 0;  // the base form first
    // Both sides are folded to upper case, so Cats matches CATS.
    const std::string query = platform::UpperCase1251(query_1251);
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (platform::UpperCase1251(hits[i].headword) == query) return i;
    return 0;
}

void LookUpWord(TForm1& form, const QString& word) {
    form.LMDMMButton1Click();
    form.EditSearch->setText(word);  // the prefix search runs on the change
    // A word that does not convert to code page 1251 takes the no-match path, whatever the list
    // holds.
    const std::optional<std::string> query = platform::Utf8ToCp1251(word.toStdString());
    const std::optional<std::size_t> hit = query ? HitForWord(form.PrefixHits(), form.PrefixBaseFormRows(), *query) : std::nullopt;
    if (!hit) {
        form.EditSearch->setFocus(Qt::OtherFocusReason);
        form.EditSearch->selectAll();
        return;
    }
    // The hit's index serves as the row, so the list must keep the order of PrefixHits.
    const QModelIndex row = form.ListBoxEnd->model()->index(static_cast<int>(*hit), 0);
    form.ListBoxEnd->setCurrentIndex(row);
    form.ListBoxEnd->scrollTo(row);
    form.ListBoxEndDblClick();
}

void BringToFront(TForm1& form) {
    // Only the minimised bit is cleared, so a maximised window stays maximised.
    form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form.show();
    form.raise();
    form.activateWindow();
}

}  // namespace app
