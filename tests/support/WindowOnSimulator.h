#pragma once
// The real window against the simulated message store: the simulator on a loopback
// port, the settings file pointing at it, and the API user's login typed in.
#include <cstdint>
#include <memory>
#include <vector>

#include "SimulatedStore.h"
#include "WindowRun.h"
#include "gateway/ConnectionSettings.h"

namespace window_test {

class WindowOnSimulator : public WindowRun {
public:
    using SimulatedStore = testing_support::SimulatedStore;

    std::unique_ptr<SimulatedStore> sim;

    explicit WindowOnSimulator(bool activate) {
        sim = std::make_unique<SimulatedStore>();
        sim->writeSettings(gateway::defaultSettingsPath());
        open(activate);
        line("edtlogin")->setText(QString::fromLatin1(SimulatedStore::kCelular));
        line("edtsenha")->setText(QString::fromLatin1(SimulatedStore::kSenhaApi));
    }
    ~WindowOnSimulator() {
        form.reset();
        store.reset();  // closes the window's connection before the server goes
        sim.reset();
    }

    std::vector<sim::NewDocCall> calls() const { return sim->server.store().calls(); }

    // The statements each submission carried, in order.
    std::vector<std::size_t> batchSizes() const {
        std::vector<std::size_t> sizes;
        std::int64_t current = -1;
        for (const auto& call : calls()) {
            if (call.batch != current) {
                sizes.push_back(0);
                current = call.batch;
            }
            ++sizes.back();
        }
        return sizes;
    }
};

}  // namespace window_test
