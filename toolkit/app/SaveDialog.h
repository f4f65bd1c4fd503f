#pragma once

#include <QList>
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace toolkit {

// Where an export goes: the save dialog with the types on offer. A name typed without a suffix gets
// the chosen type's, before the dialog asks whether to replace a file of that name; a name with a
// double quote in it is refused with a message, the dialog staying open.
class SaveDialog {
public:
    struct Type {
        QString filter; // "PNG 圖片 (*.png)"
        QString suffix; // "png"
    };

    // The path chosen (empty when the dialog was cancelled) and, in *chosen, the type picked.
    static QString ask(QWidget* parent, const QString& title, const QString& proposed, const QList<Type>& types,
                       int* chosen = nullptr);
    // The index of the type whose suffix path has (any case), else -1.
    static int typeOf(const QString& path, const QList<Type>& types);
    // A file name every file system takes: what Windows refuses in a name becomes '_'.
    static QString fileName(const QString& name);
    // Where the first dialog of a session opens: the user's documents, else the home folder.
    static QString defaultFolder();
    // What the error box says when a file could not be written. The reason is said in the dialog's
    // language: where Qt passes on the C library's words for a system error, they are put in
    // Traditional Chinese (Qt's own words come from its translation while the dialog runs).
    static QString writeError(const QString& path, const QString& reason);
    // Writes path through write (false and *reason when it fails), beside the file and put in its
    // place once every byte is on the disk (flushed and synced, a refused byte being a failure even
    // when write did not see it): a failed write leaves nothing half-written and an older file
    // untouched. *error is what the error box says.
    static bool writeFile(const QString& path, const std::function<bool(QIODevice* file, QString* reason)>& write,
                          QString* error);
};

} // namespace toolkit
