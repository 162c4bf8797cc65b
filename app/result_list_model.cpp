/*
 * Feeds a list view from a callback that is asked for a row's text each time the view wants it.
 */
#include "app/result_list_model.h"

#include <QSize>
#include <QString>

#include "platform/codepage.h"

void ResultListModel::SetRows(int count, ItemText item_text) {
    // The reset brackets make attached views discard their old indexes, so count and callback must
    // change together between them.
    beginResetModel();
    count_ = count;
    item_text_ = std::move(item_text);
    endResetModel();
}

QString ResultListModel::ShownText(std::string_view cell) {
    if (cell.size() <= kShownBytes) return QString::fromStdString(platform::Cp1251ToUtf8(cell));
    return QString::fromStdString(platform::Cp1251ToUtf8(cell.substr(0, kShownBytes))) + QChar(0x2026);
}

// A valid parent is itself a row, and rows have no children.
int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count_ || !item_text_) return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(item_text_(index.row()));
    case Qt::SizeHintRole:
        return QSize(0, kRowHeight);
    default:
        return {};
    }
}
