#pragma once
// The data-aware grid: the records of its data source's dataset in rows, the current
// record shown selected. It reads the records through the dataset and keeps no copy;
// choosing a row moves the dataset there.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"

class TDataSource;

struct TColumn {
    TColumn() = default;
    TColumn(std::string fieldName, std::string title, int width)
        : FieldName(std::move(fieldName)), Title(std::move(title)), Width(width) {}
    std::string FieldName;
    std::string Title; // the field's name when empty
    int Width = 64;
    // What the column offers to choose from; its first entry may say how the column is read.
    std::vector<std::string> PickList;
};

class TDBGrid : public TWinControl {
    PLATFORM_CLASS(TDBGrid)
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    // The columns shown, in order; with none, one for each field.
    void AddColumn(const TColumn& column);
    int ColumnCount() const;
    const TColumn& Column(int index) const;
    // The column of that field name; -1 when none.
    int FindColumn(const std::string& fieldName) const;

    // What the grid shows once it has caught up with its dataset (it does so when the
    // program becomes idle): the row shown as current (-1 for none) and a cell's text.
    int CurrentRow() const;
    std::string CellText(int row, int column) const;

    // A double click anywhere in the grid, also where it shows no row, comes as OnDblClick;
    // Enter comes as OnKeyDown.

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
