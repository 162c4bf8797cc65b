// A result list as a model of a QListView: the view asks only for the rows it
// shows, so a one-letter query with tens of thousands of hits lists at once.
// A row shows at most kShownBytes of its cell, marked as cut: a cell may hold
// hundreds of megabytes (an index line is not bounded), which a list row
// cannot lay out or paint, while the cell itself stays whole for the search
// and the look-up, which read the tables, never the list.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Rows are 13 pixels high.
    static constexpr int kRowHeight = 13;
    // The most of a cell a row shows: far more than the list's width holds,
    // little enough to lay out at once. Cells are code page 1251, a byte a
    // character.
    static constexpr std::size_t kShownBytes = 4096;
    // What a row shows of a cell: the whole cell, or its first kShownBytes
    // characters followed by "\u2026" (an ellipsis) when it is longer.
    static QString ShownText(std::string_view cell);

    using ItemText = std::function<std::string_view(int row)>;  // code page 1251

    explicit ResultListModel(QObject* parent) : QAbstractListModel(parent) {}

    // Replaces every row: count rows whose texts item_text gives.
    void SetRows(int count, ItemText item_text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int count_ = 0;
    ItemText item_text_;
};
