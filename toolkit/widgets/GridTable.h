#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace toolkit {

class DBGrid;

// What a grid shows, to take elsewhere: its column titles and, row by row, every cell as the grid
// shows it in full (never a cut or "###" cell). Cells of figure fields also keep the figure in a
// form other programs read as a number.
class GridTable {
public:
    enum class Rows {
        All,     // every row, after a line of the column titles
        Current, // the current row alone, without titles
    };

    GridTable() = default;
    static GridTable of(const DBGrid& grid, Rows rows);

    QStringList titles() const { return m_titles; }
    int columnCount() const { return int(m_figure.size()); }
    int rowCount() const { return int(m_rows.size()); }
    bool isFigureColumn(int column) const { return m_figure.value(column); }
    // As the grid shows it.
    QString text(int row, int column) const;
    // A figure with '.' for its decimal point and no grouping ("-1234.5", "1E15"); empty for text
    // and empty cells.
    QString plainFigure(int row, int column) const;
    // A figure as a spreadsheet in the user's locale reads one: ASCII digits and '-', the locale's
    // decimal point, no grouping. Text as shown.
    QString pasteText(int row, int column) const;

    // Tab-separated lines (ending in '\n'): what a spreadsheet pastes as columns, figures as numbers.
    QString toTabSeparated() const;
    // A table for rich paste, with the same cells as the tab-separated text.
    QString toHtml() const;
    // RFC 4180 (commas, CRLF, quotes where needed) in UTF-8 with a byte-order mark, the figures as
    // plainFigure gives them: the same file in any locale.
    QByteArray toCsv() const;
    // Both the tab-separated text and the HTML; the caller owns it.
    QMimeData* toMimeData() const;

private:
    struct Cell {
        QString shown;
        QString plain; // figures only
    };

    QStringList m_titles;
    QList<bool> m_figure;
    QList<QList<Cell>> m_rows;
};

} // namespace toolkit
