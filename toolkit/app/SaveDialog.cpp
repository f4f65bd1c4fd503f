/*
 * Asks where an export should go and writes it there. ask() uses typeOf() to preselect the type
 * matching the proposed path and keeps the default suffix in step with the filter picked.
 * writeFile() hands a QSaveFile to the caller's callback and commits only if that succeeds,
 * composing any failure text through writeError().
 */
#include "toolkit/app/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace toolkit {

QString SaveDialog::ask(QWidget* parent, const QString& title, const QString& proposed, const QList<Type>& types,
                        int* chosen)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const Type& t : types)
        filters << t.filter;
    dialog.setNameFilters(filters);
    const QFileInfo where(proposed);
    dialog.setDirectory(where.absolutePath());
    // A proposed name with an unknown suffix, or none, starts on the first type.
    int start = typeOf(proposed, types);
    if (start < 0)
        start = 0;
    if (!types.isEmpty()) {
        dialog.selectNameFilter(filters.at(start));
        dialog.setDefaultSuffix(types.at(start).suffix);
    }
    dialog.selectFile(where.fileName());
    // The default suffix does not follow the filter by itself; without this, a name typed after
    // switching type would get the earlier type's suffix.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, &types](const QString& f) {
        const qsizetype i = filters.indexOf(f);
        if (i >= 0)
            dialog.setDefaultSuffix(types.at(i).suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // This is the filter picked, not the suffix typed, and the two may differ. On cancel *chosen
    // keeps its old value.
    if (chosen)
        *chosen = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

int SaveDialog::typeOf(const QString& path, const QList<Type>& types)
{
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    const QString suffix = QFileInfo(path).suffix();
    for (qsizetype i = 0; i < types.size(); ++i)
        if (suffix.compare(types.at(i).suffix, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString SaveDialog::fileName(const QString& name)
{
    // For example "Q1: a/b. ." becomes "Q1_ a_b. ." in the loop, and then "Q1_ a_b" once its end
    // is trimmed.
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    // Windows drops trailing dots and spaces from a name.
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    // A name made only of dots and spaces comes out empty.
    return out;
}

QString SaveDialog::defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform can report a documents folder that does not exist.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString SaveDialog::writeError(const QString& path, const QString& reason)
{
    return QStringLiteral("無法儲存「%1」：%2").arg(QDir::toNativeSeparators(path), reason);
}

bool SaveDialog::writeFile(const QString& path, const std::function<bool(QIODevice*, QString*)>& write, QString* error)
{
    QSaveFile file(path);
    QString reason;
    bool written = file.open(QIODevice::WriteOnly);
    if (!written) {
        reason = file.errorString();
    } else if (!write(&file, &reason)) {
        // A device error takes precedence over the callback's reason, and also fills in when the
        // callback gave none.
        if (file.error() != QFileDevice::NoError || reason.isEmpty())
            reason = file.errorString();
        // Must come after errorString() is read, because cancelling sets an error of its own.
        file.cancelWriting();
        written = false;
    } else if (!file.commit()) {
        reason = file.errorString();
        written = false;
    }
    if (!written && error)
        *error = writeError(path, reason);
    return written;
}

} // namespace toolkit
