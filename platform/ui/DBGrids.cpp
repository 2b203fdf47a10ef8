/*
 * Shows a dataset in a Qt table view and keeps the view's selected row and the dataset's current
 * record in step. Dataset events reach Schedule through the link, which queues a single CatchUp on
 * the event loop; that refreshes the model and selects the dataset's record. A row chosen in the
 * view goes the other way, through RowChosen to SetRecNo. The flag following is set while CatchUp
 * moves the selection, so that this is not taken for the operator's choice.
 */
#include "DBGrids.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include "DataSet.h"
#include "DataSource.h"

namespace {

// Stores no values: each count, header and cell is read from the dataset when the view asks.
// Without an active link it reports no rows.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TDBGrid* grid) : grid_(grid) {}
    TDataLink* link = nullptr;

    TDataSet* Data() const { return link && link->Active() ? link->DataSet() : nullptr; }
    // Without columns set on the grid, column n is the dataset's nth field; otherwise the column's
    // field name is looked up. A name the dataset lacks gives null, and its cells stay blank.
    TField* FieldOf(int column) const
    {
        TDataSet* d = Data();
        if (!d)
            return nullptr;
        if (grid_->ColumnCount() == 0)
            return column < d->FieldCount() ? d->Fields()[column] : nullptr;
        return column < grid_->ColumnCount() ? d->FindField(grid_->Column(column).FieldName) : nullptr;
    }
    std::string Text(int row, int column) const
    {
        TField* f = FieldOf(column);
        return f ? Data()->ValueAt(row, f).AsString() : std::string();
    }
    // The empty bracket is enough, since nothing is cached: the view drops its selection and asks
    // for all counts again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        TDataSet* d = Data();
        // A table has no child rows, so a valid parent gives 0; a negative record count is also
        // taken as 0.
        return parent.isValid() || !d ? 0 : std::max(0, d->RecordCount());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        if (parent.isValid())
            return 0;
        if (grid_->ColumnCount() > 0)
            return grid_->ColumnCount();
        TDataSet* d = Data();
        return d ? d->FieldCount() : 0;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(Text(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // A column without a title is headed by its field name. Past the set columns, as when
        // there are none, the dataset's own field name is used.
        if (section < grid_->ColumnCount()) {
            const TColumn& c = grid_->Column(section);
            return QString::fromStdString(c.Title.empty() ? c.FieldName : c.Title);
        }
        TField* f = FieldOf(section);
        return f ? QString::fromStdString(f->FieldName()) : QVariant();
    }

private:
    TDBGrid* grid_;
};

// The view's double clicks, on rows or on the empty space below them.
class DoubleClicks : public QObject {
public:
    explicit DoubleClicks(TDBGrid* grid) : grid_(grid) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            grid_->DblClick();
        // The event is only observed; the view still handles it.
        return false;
    }

private:
    TDBGrid* grid_;
};

} // namespace

struct TDBGrid::Impl {
    // Tells the grid what its dataset did; the grid catches up once the program is idle,
    // so that walking many records costs one update.
    class Link : public TDataLink {
    public:
        explicit Link(Impl* impl) : impl_(impl) {}

    protected:
        // Events that can change the rows or columns ask for a model reset; scrolling and value
        // changes need only a repaint and a new selection.
        void ActiveChanged() override { impl_->Schedule(true); }
        void DataSetChanged() override { impl_->Schedule(true); }
        void DataSetScrolled(int) override { impl_->Schedule(false); }
        void LayoutChanged() override { impl_->Schedule(true); }
        void RecordChanged(TField*) override { impl_->Schedule(false); }

    private:
        Impl* impl_;
    };

    TDBGrid* grid;
    // Becomes null once Qt has destroyed the widget.
    QPointer<QTableView> view;
    GridModel model;
    Link link{this};
    std::vector<TColumn> columns;
    std::unique_ptr<DoubleClicks> doubleClicks;
    bool resetDue = false;
    bool updateDue = false;
    bool following = false; // the view moves the dataset: no echo back

    explicit Impl(TDBGrid* g) : grid(g), model(g) { model.link = &link; }

    // Queues at most one CatchUp. A reset request sticks: a scroll, a reopening and another scroll
    // before the program is idle end in one update with a reset.
    void Schedule(bool reset)
    {
        resetDue = resetDue || reset;
        if (updateDue || !view)
            return;
        updateDue = true;
        // The view is the context object, so Qt drops the queued call if the view is destroyed
        // first.
        QMetaObject::invokeMethod(view, [this] { CatchUp(); }, Qt::QueuedConnection);
    }

    void CatchUp()
    {
        // Cleared before the work, so a change that arrives during it queues another update.
        updateDue = false;
        if (std::exchange(resetDue, false)) {
            following = true;
            model.Reset();
            // A reset applies the set widths again, replacing any the operator dragged.
            for (int i = 0; i < int(columns.size()); ++i)
                view->setColumnWidth(i, columns[size_t(i)].Width);
            following = false;
        } else if (model.rowCount({}) > 0 && model.columnCount({}) > 0) {
            // Repaints all cells without a reset, which would lose the selection.
            emit model.dataChanged(model.index(0, 0), model.index(model.rowCount({}) - 1, model.columnCount({}) - 1));
        }
        TDataSet* d = model.Data();
        // RecNo serves directly as the zero-based view row: 4 selects the fifth line. No record
        // gives -1.
        const int row = d && !d->IsEmpty() ? d->RecNo() : -1;
        following = true;
        if (row >= 0 && row < model.rowCount({})) {
            const QModelIndex at = model.index(row, 0);
            view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(at);
        } else {
            // This leaves the view's current index in place, which is why CurrentRow also tests
            // the selection.
            view->selectionModel()->clearSelection();
        }
        following = false;
    }

    void RowChosen(int row)
    {
        if (following)
            return;
        TDataSet* d = model.Data();
        // Skips the record the dataset already stands on, and the -1 that Qt passes when there is
        // no current row.
        if (d && row >= 0 && row != d->RecNo())
            CallSafely(grid, [d, row] { d->SetRecNo(row); });
    }
};

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner, new QTableView), impl_(std::make_unique<Impl>(this))
{
    auto* v = static_cast<QTableView*>(Widget());
    impl_->view = v;
    // Must come before the connection below, because setModel gives the view a new selection
    // model. It also calls the model, which asks the grid for its columns, so impl_ has to exist
    // by now.
    v->setModel(&impl_->model);
    impl_->doubleClicks = std::make_unique<DoubleClicks>(this);
    // Mouse events arrive at the viewport, not at the view itself.
    v->viewport()->installEventFilter(impl_->doubleClicks.get());
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
    v->horizontalHeader()->setStretchLastSection(true);
    v->horizontalHeader()->setHighlightSections(false);
    // The current record stays marked while another control has the focus.
    QPalette p = v->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    v->setPalette(p);
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, v,
                     [impl = impl_.get()](const QModelIndex& now, const QModelIndex&) { impl->RowChosen(now.row()); });
}

// The base class owns the view, which therefore outlives impl_. The filter, the connection and the
// model all live in or point into impl_, so they are detached first.
TDBGrid::~TDBGrid()
{
    if (impl_->view) {
        impl_->view->viewport()->removeEventFilter(impl_->doubleClicks.get());
        // Done before setModel, which would replace the selection model that carries the
        // connection.
        QObject::disconnect(impl_->view->selectionModel(), nullptr, impl_->view, nullptr);
        impl_->view->setModel(nullptr);
    }
    impl_->link.SetDataSource(nullptr);
}

TDataSource* TDBGrid::DataSource() const { return impl_->link.DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) { impl_->link.SetDataSource(source); }

// The first column added ends the automatic display of all the dataset's fields.
void TDBGrid::AddColumn(const TColumn& column)
{
    impl_->columns.push_back(column);
    impl_->Schedule(true);
}

int TDBGrid::ColumnCount() const { return int(impl_->columns.size()); }

// An index out of range throws. The reference holds until the next AddColumn, which may move the
// columns.
const TColumn& TDBGrid::Column(int index) const { return impl_->columns.at(size_t(index)); }

// Searches only the columns added to the grid, so the automatic display gives -1; of duplicates
// the first is found.
int TDBGrid::FindColumn(const std::string& fieldName) const
{
    for (size_t i = 0; i < impl_->columns.size(); ++i)
        if (impl_->columns[i].FieldName == fieldName)
            return int(i);
    return -1;
}

// Gives the view's row, which lags behind the dataset until the queued CatchUp has run.
int TDBGrid::CurrentRow() const
{
    const QModelIndex at = impl_->view ? impl_->view->selectionModel()->currentIndex() : QModelIndex();
    return at.isValid() && impl_->view->selectionModel()->isRowSelected(at.row(), {}) ? at.row() : -1;
}

// Reads through the model from the dataset, so the text is current even while an update is queued.
// A row past the last gives the empty text.
std::string TDBGrid::CellText(int row, int column) const
{
    return row < impl_->model.rowCount({}) ? impl_->model.Text(row, column) : std::string();
}
