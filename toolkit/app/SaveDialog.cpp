#include "toolkit/app/SaveDialog.h"

#include "toolkit/app/ErrorBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace toolkit {

namespace {

// Qt's own file dialog reads a name with double quotes in it as a list of quoted names, so that
// 'x "keep" y.csv' would be saved as keep.csv: such a name is refused, and the dialog stays open
// for another one. (No Windows file name holds a double quote either.)
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (typed && typed->text().contains(QLatin1Char('"'))) {
            showErrorBox(this, QStringLiteral("檔名「%1」含有雙引號（\"），無法儲存：請改用其他檔名。").arg(typed->text()));
            return;
        }
        QFileDialog::accept();
    }
};

// Puts what the file still holds back on the disk and says whether every byte got there. A full
// disk may refuse bytes only now: QSaveFile's commit() does not look at a failed flush.
bool syncToDisk(QFileDevice& file, QString* reason)
{
    if (!file.flush()) {
        *reason = file.errorString();
        return false;
    }
#ifdef Q_OS_WIN
    const intptr_t handle = _get_osfhandle(file.handle());
    if (handle != -1 && !FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) {
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
#elif defined(Q_OS_UNIX)
    int result = 0;
    do {
        result = ::fsync(file.handle());
    } while (result != 0 && errno == EINTR);
    // A file system that cannot sync holds nothing back to sync.
    if (result != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        *reason = qt_error_string(errno);
        return false;
    }
#endif
    return true;
}

} // namespace

QString SaveDialog::ask(QWidget* parent, const QString& title, const QString& proposed, const QList<Type>& types,
                        int* chosen)
{
    SaveFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const Type& t : types)
        filters << t.filter;
    dialog.setNameFilters(filters);
    const QFileInfo where(proposed);
    dialog.setDirectory(where.absolutePath());
    int start = typeOf(proposed, types);
    if (start < 0)
        start = 0;
    if (!types.isEmpty()) {
        dialog.selectNameFilter(filters.at(start));
        dialog.setDefaultSuffix(types.at(start).suffix);
    }
    dialog.selectFile(where.fileName());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, &types](const QString& f) {
        const qsizetype i = filters.indexOf(f);
        if (i >= 0)
            dialog.setDefaultSuffix(types.at(i).suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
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

namespace {

QString reasonInDialogLanguage(const QString& reason)
{
    if (reason.isEmpty())
        return QStringLiteral("未知錯誤");
    struct Known {
        int code;
        const char16_t* text;
    };
    // What a save can meet; the four that Qt translates itself are said as its translation says them.
    static const Known known[] = {
        {int(std::errc::no_such_file_or_directory), u"找不到該檔案或目錄"},
        {int(std::errc::permission_denied), u"權限不足"},
        {int(std::errc::no_space_on_device), u"裝置上已無空間"},
        {int(std::errc::too_many_files_open), u"開啟過多檔案"},
        {int(std::errc::operation_not_permitted), u"不允許此操作"},
        {int(std::errc::read_only_file_system), u"檔案系統是唯讀的"},
        {int(std::errc::is_a_directory), u"這是一個資料夾"},
        {int(std::errc::not_a_directory), u"路徑中有一項不是資料夾"},
        {int(std::errc::filename_too_long), u"檔案名稱太長"},
        {int(std::errc::io_error), u"輸入/輸出錯誤"},
        {int(std::errc::file_too_large), u"檔案太大"},
        {int(std::errc::device_or_resource_busy), u"裝置或資源忙碌中"},
        {int(std::errc::text_file_busy), u"檔案正在使用中"},
        {int(std::errc::file_exists), u"檔案已存在"},
        {int(std::errc::too_many_symbolic_link_levels), u"符號連結的層數過多"},
        {int(std::errc::cross_device_link), u"無法跨裝置搬移檔案"},
#if defined(EDQUOT)
        {EDQUOT, u"已超過磁碟配額"},
#endif
    };
    for (const Known& k : known)
        if (reason == QString::fromLocal8Bit(std::generic_category().message(k.code)))
            return QString::fromUtf16(k.text);
    return reason;
}

} // namespace

QString SaveDialog::writeError(const QString& path, const QString& reason)
{
    return QStringLiteral("無法儲存「%1」：%2").arg(QDir::toNativeSeparators(path), reasonInDialogLanguage(reason));
}

bool SaveDialog::writeFile(const QString& path, const std::function<bool(QIODevice*, QString*)>& write, QString* error)
{
    QSaveFile file(path);
    QString reason;
    bool written = file.open(QIODevice::WriteOnly);
    if (!written) {
        reason = file.errorString();
    } else {
        // Bytes the device refused count even when the writer did not look.
        written = write(&file, &reason) && file.error() == QFileDevice::NoError;
        if (!written && (file.error() != QFileDevice::NoError || reason.isEmpty()))
            reason = file.errorString();
        if (written)
            written = syncToDisk(file, &reason);
        if (!written) {
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = file.errorString();
            written = false;
        }
    }
    if (!written && error)
        *error = writeError(path, reason);
    return written;
}

} // namespace toolkit
