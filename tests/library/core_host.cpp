// A Qt host whose application object is a QCoreApplication: the dialog cannot be made there, and
// ShowDlg must say so with 0 instead of crashing.
#include <QCoreApplication>
#include <QLibrary>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QLibrary lib(QString::fromLocal8Bit(argv[1]));
    auto showDlg = reinterpret_cast<std::int32_t (*)()>(lib.resolve("ShowDlg"));
    if (!showDlg) {
        std::fprintf(stderr, "core-host: %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    std::printf("ShowDlg returned %d\n", showDlg());
    return 0;
}
