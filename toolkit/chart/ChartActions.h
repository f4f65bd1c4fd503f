#pragma once

#include "toolkit/chart/ChartReport.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QPrinter;

namespace toolkit {

class Chart;
class ContextMenu;

// The chart's context menu: "複製圖表" puts the chart on the clipboard as a picture (also Ctrl+C
// while the chart has the focus), "另存圖表…" saves it as PNG or as PDF (lines and text that stay
// sharp at any size), "列印…" shows the page in a preview, from which the system's print dialog
// prints it. The menu opens with the right mouse button, the context-menu key and Shift+F10; its
// items are off while the chart has no bars.
class ChartActions : public QObject {
    Q_OBJECT

public:
    enum class Format { Png, Pdf };

    explicit ChartActions(Chart* chart);
    ~ChartActions() override;

    Chart* chart() const { return m_chart; }
    ContextMenu* contextMenu() const { return m_menu; }
    QAction* copyAction() const { return m_copy; }
    QAction* saveAction() const { return m_save; }
    QAction* printAction() const { return m_print; }

    // What the printed page shows beside the chart: heading and table.
    void setReport(std::function<ChartReport()> report) { m_report = std::move(report); }
    // The file name the save dialog proposes, without folder or suffix.
    void setFileName(std::function<QString()> name) { m_fileName = std::move(name); }

    void copy() const;
    // Writes the chart to path; nothing half-written is ever left there, and a file already there
    // stays as it was when writing fails. False with the reason in *error.
    bool save(const QString& path, Format format, QString* error) const;
    // By the path's suffix: .pdf is PDF, anything else PNG.
    bool save(const QString& path, QString* error) const;
    // Asks where (the save dialog), then saves; a failure is shown in the error box.
    void saveAs();
    // The page as the print dialog's printer gets it; the preview draws the same.
    bool printTo(QPrinter* printer) const;
    // The preview, from which the print dialog prints.
    void print();

    ChartReport report() const;
    bool hasPoints() const;

private:
    void updateEnabled();
    QString proposedPath() const;

    Chart* m_chart;
    ContextMenu* m_menu;
    QAction* m_copy;
    QAction* m_save;
    QAction* m_print;
    std::function<ChartReport()> m_report;
    std::function<QString()> m_fileName;
    QString m_folder; // where the last picture went
};

} // namespace toolkit
