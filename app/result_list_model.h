// A result list as a model of a QListView: the view asks only for the rows it
// shows, so a one-letter query with tens of thousands of hits lists at once.
#pragma once

#include <QAbstractListModel>

#include <functional>
#include <string_view>

class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Rows are 13 pixels high.
    static constexpr int kRowHeight = 13;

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
