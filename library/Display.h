#pragma once

#include <QByteArray>
#include <QStringList>

// Before Qt starts inside a host: the platform to start it on ("name[:options]", for Qt's -platform),
// chosen as Qt would choose it from QT_QPA_PLATFORM (or Qt's default order), but only among platforms
// whose plugin is found in pluginDirs and loads, and whose display or device answers. The invisible
// platforms (offscreen, minimal) count only when they are the one platform named, as tests name them.
// Empty when there is none: Qt would end the process, or run the modal dialog where nobody sees it.
QByteArray choosePlatform(const QStringList& pluginDirs);

// The folders Qt looks in for platform plugins when it starts, in its order.
QStringList platformPluginDirs();
