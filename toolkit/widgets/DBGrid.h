#pragma once

#include "toolkit/app/Color.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/widgets/GridColumn.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

class DBGridDelegate;
class DBGridHeader;

// A data-aware grid. It shows the dataset of its data source (the dataset itself is the model),
// follows the source when it is re-pointed, and keeps its current row and the dataset's cursor as
// one. Every cell, the title row and the indicator column included, is painted by drawCell in grid
// coordinates, so that a subclass can replace the painting of cells.
// All rows are one height, so where a record's row lies is worked out, not looked up: nothing is
// kept per record, and giving the grid a dataset costs the same at any size (QTableView keeps an
// entry per row in its vertical header). The indicator column has a section per row in view.
class DBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(uint color READ color WRITE setColor)
    Q_PROPERTY(uint fixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(uint fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont)
    Q_PROPERTY(bool flat READ isFlat WRITE setFlat)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool defaultDrawing READ defaultDrawing WRITE setDefaultDrawing)
    Q_PROPERTY(bool border READ hasBorder WRITE setBorder)
    Q_PROPERTY(Options options READ options WRITE setOptions)

public:
    enum Option {
        Titles = 0x01,
        Indicator = 0x02,
        ColumnResize = 0x04,
        ColLines = 0x08,
        RowLines = 0x10,
        Tabs = 0x20,
        RowSelect = 0x40,
        AlwaysShowSelection = 0x80,
    };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    enum DrawStateFlag {
        Selected = 0x1,
        Focused = 0x2,
        Fixed = 0x4,
    };
    Q_DECLARE_FLAGS(DrawState, DrawStateFlag)
    Q_FLAG(DrawState)

    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    // The dataset the grid shows: its data source's.
    DataSet* dataSet() const;

    // The columns, one per field of the dataset in field order. They are made again when the grid
    // is pointed at another dataset or the dataset's fields change; closing and reopening a
    // dataset with the same fields keeps them (and so their titles).
    int columnCount() const { return int(m_columns.size()); }
    GridColumn* column(int i) const;

    TColor color() const { return m_color; }
    void setColor(TColor color);
    TColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor color);
    TColor fontColor() const { return m_fontColor; }
    void setFontColor(TColor color);
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);
    TColor titleFontColor() const { return m_titleFontColor; }
    void setTitleFontColor(TColor color);
    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);
    // The grid never edits in place; read-only is kept for the forms that set it.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool defaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on);
    bool hasBorder() const;
    void setBorder(bool on);
    Options options() const { return m_options; }
    void setOptions(Options options);
    static constexpr Options defaultOptions()
    {
        return Options(Titles | Indicator | ColumnResize | ColLines | RowLines | Tabs);
    }

    // Grid coordinates: column 0 is the indicator column when it is shown, row 0 the title row when
    // titles are shown; data rows are counted from the first visible one.
    int indicatorOffset() const { return (m_options & Indicator) ? 1 : 0; }
    int titleOffset() const { return (m_options & Titles) ? 1 : 0; }
    // The dataset row shown at the top (0 when there are none).
    int topRow() const;
    // How many records are in view (the last one perhaps in part).
    int recordsInView() const;

    // Rows by record, worked out from the row height (they replace QTableView's, which read the
    // vertical header): a record's top in the viewport, the record at y (-1 for none), a record's
    // height (0 for none).
    int rowViewportPosition(int record) const;
    int rowAt(int y) const;
    int rowHeight(int record) const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The record a cell reads its value from: while a cell is painted, the painted row; otherwise
    // the dataset's current record.
    int activeRecord() const;
    // A column's display text at the active record; empty when the column has no field.
    QString cellText(int dataCol) const;
    // Fills the rectangle with the painter's brush and writes the column's text at the active
    // record in the painter's pen and font, aligned as the column says. A figure too wide for the
    // cell shows as a row of '#', a text too wide ends in "…"; the full text is the tooltip.
    void defaultDrawColumnCell(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column,
                               DrawState state);
    // What the indicator cell of a record means, as it paints it: the current record, being
    // edited or inserted; empty for the records it leaves blank.
    QString indicatorText(int record) const;
    // The width that shows a column's title and each of its values in full (reads every row).
    int fullWidth(int dataCol) const;
    // A note on a cell whose value is not what it seems (a figure kept from before): the cell still
    // shows its value, dimmed and in italics; its tooltip and what assistive tools read give the
    // value followed by the note, and GridTable takes the note instead of the value. The function
    // gets a record and a column; an empty text is no note. Call notesChanged() when what it says
    // changes.
    using CellNote = std::function<QString(int record, int dataCol)>;
    void setCellNote(CellNote note);
    QString cellNote(int record, int dataCol) const;
    void notesChanged();
    // A cell's whole text, also where it shows the overflow sign or an elided text, with its note.
    QString cellFullText(int record, int dataCol) const;
    // The full text of a cell or a title that shows only part of it, or of a cell with a note, else empty.
    QString cellToolTip(const QModelIndex& index) const;
    QString titleToolTip(int dataCol) const;

Q_SIGNALS:
    // Raised for every data cell after its default drawing; the painter carries the cell's colours.
    // activeRecord() is the painted row while they run.
    void drawDataCell(QPainter& painter, const QRect& rect, toolkit::Field* field,
                      toolkit::DBGrid::DrawState state);
    void drawColumnCell(QPainter& painter, const QRect& rect, int dataCol, toolkit::GridColumn* column,
                        toolkit::DBGrid::DrawState state);
    void titleClick(toolkit::GridColumn* column);

protected:
    // Paints one cell. rect excludes the grid lines, which the grid draws itself. The painter is
    // saved and restored around the call.
    virtual void drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state);

    bool hasActiveDataLink() const;
    // The base grid's selection rule: a selected cell is highlighted while the grid has the focus,
    // or always with AlwaysShowSelection.
    bool isHighlighted(DrawState state) const;
    // Both draw events, in order.
    void raiseDrawEvents(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column, DrawState state);
    // Whether a selected data cell gets the focus rectangle.
    bool wantsFocusRect(DrawState state) const;
    // The record the cells and the dataset's fields read while a cell is painted; -1: the cursor's.
    void setActiveRecord(int record);
    int recordOfDataRow(int dataRow) const { return topRow() + dataRow; }
    // The widget being painted while drawCell runs: the viewport, a header or the corner.
    QWidget* paintingWidget() const { return m_paintingWidget; }

    // The base grid's pieces, for subclasses that paint cells their own way.
    void drawTitle(QPainter& painter, const QRect& rect, GridColumn* column);
    void drawIndicatorMark(QPainter& painter, const QRect& rect);
    static void drawFocusRect(QPainter& painter, const QRect& rect);
    static void drawRaisedEdge(QPainter& painter, const QRect& rect);

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // What lies under the cells of the data area; the grid's colour.
    virtual void paintBackground(QPainter& painter, const QRect& rect);

private:
    friend class DBGridDelegate;
    friend class DBGridHeader;
    friend class GridColumn;

    void bindDataSet(DataSet* dataSet);
    // For assistive tools: the current cell has the focus; these cells show new values.
    void announceCurrentCell();
    void announceChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void dataSetReset();
    void followCursor(int row);
    void syncCurrentIndex(bool scroll);
    void rebuildColumns(bool force);
    void applyColumnWidths();
    void moveToRecord(int record);
    void applyMetrics();
    void columnChanged(GridColumn* column, bool widthChanged);
    int defaultColumnWidth(const GridColumn* column) const;
    int currentColumn() const;
    void repaintAll();
    // Repaints one record's row and its indicator cell, when they are in view.
    void updateRecord(int record);
    void updateIndicator(int record);
    // The height of every row.
    int rowStep() const;
    int recordTotal() const;
    // The rows in view and the vertical scroll bar (one step per record), for the viewport's
    // height and the record count; the top record is kept where it can be.
    void applyRows(int wantedTop);
    void rowsChanged();
    // The top record from the vertical scroll bar; what moved is repainted.
    void followScrollBar();
    void scrollToColumn(int column);

    void paintDataCell(QPainter& painter, const QRect& rect, const QModelIndex& index);
    void paintHeaderSection(QPainter& painter, const QRect& rect, Qt::Orientation orientation, int logical,
                            QWidget* device);
    void paintCell(QPainter& painter, const QRect& cell, int gridCol, int gridRow, DrawState state,
                   QWidget* device);

    CellNote m_cellNote;
    DataSourceLink m_source;
    QPointer<DataSet> m_dataSet;
    ConnectionList m_dataSetConnections;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    QStringList m_columnFields; // the field names the columns were made for
    DBGridHeader* m_titleHeader;
    DBGridHeader* m_indicatorHeader;
    DBGridDelegate* m_delegate;
    QPointer<QWidget> m_corner;
    QWidget* m_paintingWidget = nullptr;

    TColor m_color = colors::Window;
    TColor m_fixedColor = colors::ButtonFace;
    TColor m_fontColor = colors::WindowText;
    TColor m_titleFontColor = colors::WindowText;
    QFont m_titleFont;
    Options m_options = defaultOptions();
    bool m_flat = false;
    bool m_readOnly = false;
    bool m_defaultDrawing = true;
    bool m_syncing = false;
    bool m_announcing = false; // the current cell is to be heard once the focus has come
    bool m_applyingWidths = false;
    int m_activeRecord = -1;
    int m_markedRecord = -1; // the record last painted as the current one
    int m_top = 0;           // the record in the top row
    int m_geometryDepth = 0;
};

} // namespace toolkit

Q_DECLARE_OPERATORS_FOR_FLAGS(toolkit::DBGrid::Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(toolkit::DBGrid::DrawState)
