#pragma once

#include <QByteArray>
#include <QStringList>

// Before Qt starts inside a host: the platform to start it on ("name[:options]", for Qt's -platform),
// chosen as Qt would choose it from platformVariable() (or Qt's default order), but only among platforms
// whose plugin is found in pluginDirs and loads, and whose display or device answers. The invisible
// platforms (offscreen, minimal) count only when they are the one platform named, as tests name them.
// Empty when there is none: Qt would end the process, or run the modal dialog where nobody sees it;
// *why then says what was tried and why it would not do.
QByteArray choosePlatform(const QStringList& pluginDirs, QString* why = nullptr);

// The variable that names the platforms: QT_QPA_PLATFORM where the library shares the system's Qt
// with its host; VANTREL_QPA_PLATFORM on Windows, where the Qt of the site folder is the dialog's own
// (QT_QPA_PLATFORM there is meant for the host's Qt) and uses the platform it ships unless told.
const char* platformVariable();

// The folders Qt looks in for platform plugins when it starts, in its order.
QStringList platformPluginDirs();
