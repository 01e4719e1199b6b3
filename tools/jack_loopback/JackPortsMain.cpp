// tonewick-jack-ports: one JACK client that stays, answering questions about the server's ports
// for as long as it lives, so that a test polling for ports does not open and close a client
// each time. Every client that comes or goes makes libjack lock a process-wide mutex on each
// other client's notification thread, and jack_client_close cancels that thread
// asynchronously: a client that closes just as another one comes or goes can be left waiting
// for that mutex for ever. A test that starts jack_lsp twenty times a second makes that likely.
//
// Reads one command a line on standard input and answers on standard output, each answer ending
// with a line holding a single ".":
//   ports          every port, one a line
//   connections    every port, each followed by the ports connected to it, indented by three
//                  spaces (the layout of jack_lsp -c)
// Ends at the end of its input, or when the server goes away (exit code 3).

#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

namespace
{
std::atomic<bool> serverGone { false };

void onShutdown (void*) { serverGone.store (true); }

void listPorts (jack_client_t* client, bool withConnections)
{
    if (const char** names = jack_get_ports (client, nullptr, nullptr, 0))
    {
        for (auto** name = names; *name != nullptr; ++name)
        {
            std::cout << *name << "\n";

            if (! withConnections)
                continue;

            if (auto* port = jack_port_by_name (client, *name))
                if (const char** connected = jack_port_get_all_connections (client, port))
                {
                    for (auto** other = connected; *other != nullptr; ++other)
                        std::cout << "   " << *other << "\n";
                    jack_free (connected);
                }
        }

        jack_free (names);
    }
}
} // namespace

int main()
{
    jack_status_t status {};
    auto* client = jack_client_open ("tonewick-ports", JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::cerr << "tonewick-jack-ports: cannot connect to the JACK server\n";
        return 1;
    }

    jack_on_shutdown (client, onShutdown, nullptr);
    std::cout << "ready\n." << std::endl;

    for (std::string line; std::getline (std::cin, line);)
    {
        if (serverGone.load())
            return 3;

        if (line == "ports" || line == "connections")
            listPorts (client, line == "connections");
        else
            std::cout << "unknown command: " << line << "\n";

        std::cout << "." << std::endl;
    }

    // Reached only once the test is done with the server: nothing else comes or goes then.
    jack_client_close (client);
    return 0;
}
