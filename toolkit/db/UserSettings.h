#pragma once

#include "toolkit/db/IniFile.h"

#include <QString>

namespace toolkit {

// Where the user said the definitions files are: the values "Connection Registry File" and
// "Driver Registry File". On Windows they are registry values under
// HKEY_CURRENT_USER\Software\Vantrel\Connections; elsewhere they are lines of the file
// Vantrel/Connections.conf in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
// read as the definitions files are: values as written, keys without regard to case, lines before
// any section or in [General]. A relative path is taken from the folder of the file that names it
// (from the host's executable's folder for a registry value), never from the current folder.
// The registry is only read (the key is not made when missing), and its values are taken as sites
// write them: REG_SZ or REG_EXPAND_SZ (its %VARIABLES% expanded), spaces around the path and the
// double quotes of Explorer's "Copy as path" left out; a value of another type is a problem().
class UserSettings {
public:
    // baseDir: the folder relative registry values are taken from.
    static UserSettings read(const QString& baseDir);
    // The settings file's path (empty where the registry is used).
    static QString filePath();

    QString connectionsFile() const { return m_connectionsFile; }
    QString driversFile() const { return m_driversFile; }
    // Ok, or NotFound when there is no settings file (the defaults apply); anything else means the
    // file is there and cannot be used.
    IniFile::Status status() const { return m_status; }
    QString file() const { return m_file; }
    // Why a registry value cannot be used (Windows; empty when it can, or when there is none).
    QString problem() const { return m_problem; }

private:
    QString m_connectionsFile;
    QString m_driversFile;
    IniFile::Status m_status = IniFile::Status::NotFound;
    QString m_file;
    QString m_problem;
};

} // namespace toolkit
