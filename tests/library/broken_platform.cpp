// Two platform plugins that Qt would find and fail to start, and so end the host:
// - vantrelbroken cannot be loaded at all: it needs a symbol nothing provides, as a plugin whose
//   library is missing does;
// - vantrelfake loads, but what it makes is no platform integration plugin.
#include <QObject>
#include <QtPlugin>

#if defined(VANTREL_BROKEN)
extern "C" int vantrel_symbol_nobody_defines;
// Resolved when the library is loaded, not when it is first used.
Q_DECL_EXPORT int* vantrel_needs_the_symbol = &vantrel_symbol_nobody_defines;
#define PLATFORM_JSON "broken_platform.json"
#else
#define PLATFORM_JSON "fake_platform.json"
#endif

class NotAPlatform : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE PLATFORM_JSON)
};

#include "broken_platform.moc"
