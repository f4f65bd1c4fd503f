#pragma once

#include "toolkit/widgets/GridTable.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;

namespace toolkit {

class ContextMenu;
class DBGrid;

// Taking a grid's figures elsewhere. Ctrl+C copies its rows (all of them with the column titles, or
// the current row alone) as tab-separated text and as HTML. With the menu, "複製" does the same and
// "匯出 CSV…" saves every row as a CSV file; the menu opens with the right mouse button, the
// context-menu key and Shift+F10, beside the current cell.
class GridActions : public QObject {
    Q_OBJECT

public:
    enum class Menu { None, CopyAndExport };

    GridActions(DBGrid* grid, GridTable::Rows rows, Menu menu);
    ~GridActions() override;

    DBGrid* grid() const { return m_grid; }
    ContextMenu* contextMenu() const { return m_menu; }
    QAction* copyAction() const { return m_copy; }
    QAction* exportAction() const { return m_export; }

    // The file name the export dialog proposes, without folder or suffix.
    void setFileName(std::function<QString()> name) { m_fileName = std::move(name); }

    GridTable table(GridTable::Rows rows) const;
    void copy() const;
    // Every row as CSV; nothing half-written is ever left at path, and a file already there stays
    // as it was when writing fails. False with the reason in *error.
    bool exportCsv(const QString& path, QString* error) const;
    // Asks where (the save dialog), then exports; a failure is shown in the error box.
    void exportCsvAs();

private:
    QPoint currentCellPoint() const;

    DBGrid* m_grid;
    GridTable::Rows m_rows;
    ContextMenu* m_menu = nullptr;
    QAction* m_copy;
    QAction* m_export = nullptr;
    std::function<QString()> m_fileName;
    QString m_folder; // where the last file went
};

} // namespace toolkit
