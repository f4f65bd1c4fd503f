/*
 * Puts copy and CSV export on a grid as actions, reached by shortcut or from the context menu.
 * Both take a fresh GridTable when they run, so they deliver what the grid holds at that moment.
 * Copy uses the row choice given at construction, while export takes every row. The object is a
 * child of the grid and goes with it.
 */
#include "toolkit/widgets/GridActions.h"

#include "toolkit/app/ContextMenu.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/app/Guard.h"
#include "toolkit/app/SaveDialog.h"
#include "toolkit/widgets/DBGrid.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace toolkit {

GridActions::GridActions(DBGrid* grid, GridTable::Rows rows, Menu menu)
    : QObject(grid), m_grid(grid), m_rows(rows), m_copy(new QAction(QStringLiteral("複製"), this))
{
    setObjectName(grid->objectName() + QStringLiteral("Actions"));
    m_copy->setObjectName(QStringLiteral("copyRows"));
    m_copy->setShortcut(QKeySequence::Copy);
    // The grid's own cells (the viewport) count as the grid.
    m_copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only because the action is added to a widget; its context is the grid and
    // its children.
    grid->addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, [this] { guard(m_grid->window(), [this] { copy(); }); });
    // Without the menu, m_export and m_menu stay null, and so do exportAction() and contextMenu().
    if (menu == Menu::CopyAndExport) {
        m_export = new QAction(QStringLiteral("匯出 CSV…"), this);
        m_export->setObjectName(QStringLiteral("exportCsv"));
        connect(m_export, &QAction::triggered, this, [this] { guard(m_grid->window(), [this] { exportCsvAs(); }); });
        m_menu = new ContextMenu(grid);
        m_menu->watch(grid->viewport());
        m_menu->setKeyboardPoint([this] { return currentCellPoint(); });
        m_menu->menu()->addAction(m_copy);
        m_menu->menu()->addAction(m_export);
    }
}

GridActions::~GridActions() = default;

QPoint GridActions::currentCellPoint() const
{
    // visualRect answers in viewport coordinates, hence the mapping to the grid's below. With no
    // current cell the rectangle is invalid and the grid's centre serves instead.
    const QRect cell = m_grid->visualRect(m_grid->currentIndex());
    if (!cell.isValid())
        return m_grid->rect().center();
    return m_grid->viewport()->mapTo(m_grid, cell.center());
}

GridTable GridActions::table(GridTable::Rows rows) const
{
    return GridTable::of(*m_grid, rows);
}

void GridActions::copy() const
{
    // The clipboard takes ownership of the new QMimeData.
    QGuiApplication::clipboard()->setMimeData(table(m_rows).toMimeData());
}

bool GridActions::exportCsv(const QString& path, QString* error) const
{
    const QByteArray csv = table(GridTable::Rows::All).toCsv();
    // A short write counts as a failure too: the number of bytes written must equal the size of
    // the whole text.
    return SaveDialog::writeFile(path, [&csv](QIODevice* file, QString*) { return file->write(csv) == csv.size(); },
                                 error);
}

void GridActions::exportCsvAs()
{
    const QString folder = m_folder.isEmpty() ? SaveDialog::defaultFolder() : m_folder;
    // The name callback is optional; when it is unset, or no usable name comes back, a fixed one
    // is proposed.
    QString name = SaveDialog::fileName(m_fileName ? m_fileName() : QString());
    if (name.isEmpty())
        name = QStringLiteral("資料");
    const QString path = SaveDialog::ask(m_grid->window(), QStringLiteral("匯出 CSV"),
                                         folder + QLatin1Char('/') + name + QStringLiteral(".csv"),
                                         {{QStringLiteral("CSV 檔案 (*.csv)"), QStringLiteral("csv")}});
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error)) {
        showErrorBox(m_grid->window(), error);
        return;
    }
    // Remembered only after a successful export, so a cancelled or failed one leaves the next
    // proposal in the same folder as before.
    m_folder = QFileInfo(path).absolutePath();
}

} // namespace toolkit
