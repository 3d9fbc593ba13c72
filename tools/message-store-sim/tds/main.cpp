// message-store-sim: the simulated message store as a process.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "sim/MessageStoreServer.h"

namespace {

void dumpCalls(const sim::Store& store) {
    for (const sim::NewDocCall& c : store.calls()) {
        std::cout << c.sequence << '\t' << c.session << '\t' << c.batch << '\t' << c.customerCode << '\t' << c.userCode
                  << '\t' << c.sendAt << '\t' << c.arg4 << '\t' << c.arg5 << '\t' << c.message << '\t' << c.phone << '\t'
                  << c.arg8 << '\t' << c.arg9 << '\t' << c.arg10 << '\t' << c.arg11 << '\t' << c.arg12 << '\n';
    }
    std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
    sim::tds::CommandLine cl;
    try {
        cl = sim::tds::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sim::tds::UsageError& e) {
        std::cerr << "message-store-sim: " << e.what() << "\n" << sim::tds::usageText();
        return 2;
    }
    if (cl.help) {
        std::cout << sim::tds::usageText();
        return 0;
    }
    try {
        if (cl.dump) {
            sim::Store store(cl.config.storePath);
            dumpCalls(store);
            return 0;
        }
        // Signals are taken by sigwait below; blocked before any thread starts so all inherit it.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        sim::MessageStoreServer server(cl.config, sim::ServerOptions{!cl.quiet});
        for (const sim::ApiUser& user : cl.apiUsers) server.store().addApiUser(user);
        for (const std::string& phone : cl.failPhones) server.faults().failPhone(phone);
        if (cl.failCall > 0)
            server.faults().failCall(cl.failCall, sim::Faults::refusedByServer(), sim::CallErrorKind::Raiserror);
        std::uint16_t port = server.start(cl.host, cl.port);
        std::cout << "message-store-sim listening on " << cl.host << ":" << port << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::cerr << "message-store-sim: stopping on signal " << signal << std::endl;
        server.stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "message-store-sim: " << e.what() << std::endl;
        return 1;
    }
}
