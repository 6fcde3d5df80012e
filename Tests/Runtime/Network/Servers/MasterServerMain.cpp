// The test master server as a program, for the player cases that run engine processes against it:
// it listens on a free loopback port, prints "master-server: port N" once it serves, then a line for
// every host-list query, and serves until SIGTERM, SIGINT or the end of its standard input.
#include "Tests/Runtime/Network/Servers/TestMasterServer.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t g_Stop = 0;

void OnStopSignal(int)
{
    g_Stop = 1;
}

// True once standard input reached its end (the case that started this server is gone).
bool InputEnded()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char byte = 0;
    return (input.revents & (POLLIN | POLLHUP)) != 0 && read(STDIN_FILENO, &byte, 1) <= 0;
}
} // namespace

int main()
{
    std::signal(SIGTERM, &OnStopSignal);
    std::signal(SIGINT, &OnStopSignal);
    TestMasterServer server;
    std::printf("master-server: port %u\n", static_cast<unsigned>(server.Address().port));
    std::fflush(stdout);
    size_t queries = 0;
    while (g_Stop == 0 && !InputEnded())
    {
        server.Serve();
        const std::vector<std::string> tables = server.QueriedTables();
        for (; queries < tables.size(); ++queries)
            std::printf("master-server: host list of \"%s\" asked\n", tables[queries].c_str());
        std::fflush(stdout);
        usleep(1000);
    }
    return 0;
}
