/*
 * Takes a snapshot of a grid as strings and writes it as tab-separated text, HTML or CSV. The grid
 * and its dataset are read once, in of(); the writers use only the stored lists, so later changes
 * to the data don't reach them. Both paste formats take their cells from pasteText, with the
 * locale's decimal point, while CSV takes figures from plainFigure.
 */
#include "toolkit/widgets/GridTable.h"

#include "toolkit/db/DataSet.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/Format.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/GridColumn.h"

#include <QLocale>
#include <QMimeData>

namespace toolkit {

namespace {

// A cell of tab-separated text: quoted, as spreadsheets write and read it, when it holds a tab, a
// line break or starts with a quote.
QString tabCell(const QString& s)
{
    // A quote further in needs no quoting: 5" pipe stays as it is, but "A" becomes """A""".
    if (s.contains(QLatin1Char('\t')) || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))
        || s.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

// Unlike in tabCell, a quote anywhere forces quoting: 5" pipe becomes "5"" pipe".
QString csvCell(const QString& s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

} // namespace

GridTable GridTable::of(const DBGrid& grid, Rows rows)
{
    GridTable t;
    QList<const Field*> fields;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const GridColumn* column = grid.column(c);
        const Field* f = column ? column->field() : nullptr;
        // A column without a field still adds a null here, so that positions in the field, figure
        // and title lists keep matching the grid's columns.
        fields << f;
        t.m_figure << (f && isNumeric(f->dataType()));
        // Titles left empty for Rows::Current are what makes the writers skip the title line.
        if (rows == Rows::All)
            t.m_titles << (column ? column->title() : QString());
    }
    const DataSet* ds = grid.dataSet();
    // Without an open dataset the table has its columns, and any titles, but no rows.
    if (!ds || !ds->active())
        return t;
    int first = 0;
    int last = ds->recordCount() - 1;
    if (rows == Rows::Current) {
        first = ds->recNo();
        last = first;
    }
    // An empty dataset makes last -1, so the loop doesn't run; a negative recNo() gives no row
    // either.
    for (int r = first; r >= 0 && r <= last; ++r) {
        QList<Cell> cells;
        for (const Field* f : std::as_const(fields)) {
            Cell cell;
            // The number of cells built so far is the column of the next one, so this must come
            // before the append.
            const QString note = grid.cellNote(r, int(cells.size()));
            if (!note.isEmpty()) {
                // A value the grid marks as not what it seems leaves as the mark, never as a figure.
                cell.shown = note;
            } else if (f) {
                const QVariant v = ds->valueAt(r, f->index());
                cell.shown = f->displayTextOf(v);
                cell.plain = f->plainTextOf(v);
            }
            cells << cell;
        }
        t.m_rows << cells;
    }
    return t;
}

QString GridTable::text(int row, int column) const
{
    // value() returns a default for a position out of range, so a wrong row or column gives an
    // empty string.
    return m_rows.value(row).value(column).shown;
}

QString GridTable::plainFigure(int row, int column) const
{
    return m_rows.value(row).value(column).plain;
}

QString GridTable::pasteText(int row, int column) const
{
    const Cell cell = m_rows.value(row).value(column);
    // A cell the grid marked has no plain figure, so its mark is pasted even in a figure column.
    if (!isFigureColumn(column) || cell.plain.isEmpty())
        return cell.shown;
    QString s = cell.plain;
    // With a decimal comma, 1234.5 becomes 1234,5.
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString GridTable::toTabSeparated() const
{
    QString out;
    if (!m_titles.isEmpty()) {
        QStringList line;
        for (const QString& t : m_titles)
            line << tabCell(t);
        out += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    for (int r = 0; r < rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < columnCount(); ++c)
            line << tabCell(pasteText(r, c));
        out += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString GridTable::toHtml() const
{
    QString out = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\" cellspacing=\"0\">");
    if (!m_titles.isEmpty()) {
        out += QStringLiteral("<tr>");
        for (const QString& t : m_titles)
            out += QStringLiteral("<th>") + t.toHtmlEscaped() + QStringLiteral("</th>");
        out += QStringLiteral("</tr>");
    }
    for (int r = 0; r < rowCount(); ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < columnCount(); ++c) {
            // Text stays text (a code such as 0101 keeps its zero); figures are numbers.
            out += isFigureColumn(c) ? QStringLiteral("<td align=\"right\">")
                                     : QStringLiteral("<td style=\"mso-number-format:'\\@'\">");
            out += pasteText(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table></body></html>");
    return out;
}

QByteArray GridTable::toCsv() const
{
    QString out;
    if (!m_titles.isEmpty()) {
        QStringList line;
        for (const QString& t : m_titles)
            line << csvCell(t);
        out += line.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    // A figure cell with no plain figure, because it is empty or marked, is written as shown.
    for (int r = 0; r < rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < columnCount(); ++c)
            line << csvCell(isFigureColumn(c) && !plainFigure(r, c).isEmpty() ? plainFigure(r, c) : text(r, c));
        out += line.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    // The byte-order mark tells spreadsheets on Windows that the file is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QMimeData* GridTable::toMimeData() const
{
    // The program that pastes picks whichever of the two formats it prefers.
    auto* data = new QMimeData;
    data->setText(toTabSeparated());
    data->setHtml(toHtml());
    return data;
}

} // namespace toolkit
