// password-host: a Qt host that runs the dialog once, presses the query button, closes it, and then
// looks through its own memory for the password the definitions hold.
//   password-host LIBRARY PASSWORD_FILE
// The password is read from its file only after ShowDlg returned, into buffers of the host's own
// that the search leaves out. Prints "utf8=N utf16=M": how many copies of it are still there.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using ShowDlgFn = std::int32_t (*)();

struct Region {
    std::uintptr_t begin;
    std::uintptr_t end;
};

std::vector<Region> readableRegions()
{
    std::vector<Region> out;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long begin = 0, end = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &begin, &end, perms) != 3 || perms[0] != 'r')
            continue;
        // The kernel's own pages are not the process's data; ranges of terabytes are address space
        // a sanitizer keeps for itself, not memory anything was copied to.
        if (std::strstr(line, "[vvar]") || std::strstr(line, "[vsyscall]") || end - begin > (1UL << 32))
            continue;
        out.push_back({begin, end});
    }
    std::fclose(maps);
    return out;
}

// Copies of needle in the process's memory, outside the ranges skip lists (the host's own).
int countCopies(const unsigned char* needle, std::size_t size, const std::vector<Region>& regions,
                const std::vector<Region>& skip, unsigned char* chunk, std::size_t chunkSize)
{
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return -1;
    int count = 0;
    for (const Region& r : regions) {
        // Chunks overlap by the needle's length so that no copy falls between two.
        for (std::uintptr_t at = r.begin; at < r.end;) {
            const std::size_t want = std::size_t(std::min<std::uintptr_t>(chunkSize, r.end - at));
            const ssize_t got = ::pread(mem, chunk, want, off_t(at));
            if (got <= 0)
                break;
            for (std::size_t i = 0; i + size <= std::size_t(got); ++i) {
                if (chunk[i] != needle[0] || std::memcmp(chunk + i, needle, size) != 0)
                    continue;
                const std::uintptr_t where = at + i;
                bool own = false;
                for (const Region& s : skip)
                    own = own || (where >= s.begin && where < s.end);
                if (!own)
                    ++count;
            }
            if (std::size_t(got) < want || at + std::uintptr_t(got) >= r.end)
                break;
            at += std::uintptr_t(got) - size;
        }
    }
    ::close(mem);
    return count;
}

// Answers the error box, if one comes up, while the query runs.
void clickQuery(QWidget* dialog)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "password-host: error box: %s\n", box->text().toUtf8().constData());
            box->accept();
        }
    });
    poll.start(20);
    dialog->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"))->click();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QLibrary library(QString::fromLocal8Bit(argv[1]));
    const auto showDlg = reinterpret_cast<ShowDlgFn>(library.resolve("ShowDlg"));
    if (!showDlg)
        return 1;
    QTimer timer;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (done || !w || w->objectName() != QLatin1String("FormVantrel"))
            return;
        done = true;
        w->findChild<QWidget*>(QStringLiteral("bsSkinEdit1"))->setProperty("text", QStringLiteral("2025"));
        w->findChild<QWidget*>(QStringLiteral("Ed_AccNo"))->setProperty("text", QStringLiteral("4101"));
        clickQuery(w);
        QCoreApplication::processEvents();
        w->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
    });
    timer.start(20);
    const std::int32_t result = showDlg();
    timer.stop();
    QCoreApplication::processEvents();
    if (!done)
        return 3;

    // Only now the host learns the password, into memory of its own that the search leaves out:
    // one allocation holds the file's bytes and the UTF-16 needle, another the search's buffer.
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 4;
    constexpr std::size_t room = 4096;
    auto* block = static_cast<unsigned char*>(std::calloc(1, room * 3));
    const ssize_t n = ::read(fd, block, room - 1);
    ::close(fd);
    if (n <= 0)
        return 4;
    std::size_t length = std::size_t(n);
    while (length && (block[length - 1] == '\n' || block[length - 1] == '\r'))
        --length;
    unsigned char* utf16 = block + room;
    for (std::size_t i = 0; i < length; ++i) // the test's password is ASCII
        utf16[2 * i] = block[i];
    constexpr std::size_t chunkSize = 1 << 20;
    auto* chunk = static_cast<unsigned char*>(std::malloc(chunkSize));
    const std::vector<Region> regions = readableRegions();
    const std::vector<Region> skip{{std::uintptr_t(block), std::uintptr_t(block) + room * 3},
                                   {std::uintptr_t(chunk), std::uintptr_t(chunk) + chunkSize}};
    const int copies8 = countCopies(block, length, regions, skip, chunk, chunkSize);
    const int copies16 = countCopies(utf16, length * 2, regions, skip, chunk, chunkSize);
    std::printf("ShowDlg returned %d\nutf8=%d utf16=%d\n", int(result), copies8, copies16);
    std::free(chunk);
    std::free(block);
    return 0;
}
