// attach-host: a host program whose first database action waits on the server, for tst_signals.
//   attach-host default|handler
// Sets SIGINT and SIGTERM as a host would (left as they are, or a handler of its own that ends the
// process with 40 + the signal's number), prints "attaching", and opens the connection module's
// connection with the definitions the per-user settings name.
#include <QCoreApplication>

#include "data/DataModPub.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/SqlConnection.h"

#include <cstdio>
#include <cstring>

#include <signal.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "handler") == 0) {
        struct sigaction own {};
        own.sa_handler = [](int sig) { _exit(40 + sig); };
        sigaction(SIGINT, &own, nullptr);
        sigaction(SIGTERM, &own, nullptr);
    }
    QCoreApplication app(argc, argv);
    TDataModPub module;
    std::puts("attaching");
    std::fflush(stdout);
    try {
        module.SQLConnection1->open();
        std::puts("opened");
    } catch (const toolkit::Error& e) {
        std::printf("failed: %s\n", e.message().toUtf8().constData());
    }
    return 0;
}
