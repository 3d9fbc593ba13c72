#pragma once
// "Enviar Remessa Programado": the messages of the chosen file spread over the rows of
// `tmp`, each statement carrying its row's date and time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/ChosenFile.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/MessageTable.h"
#include "dispatch/RunningSend.h"
#include "dispatch/SchedulePort.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendRules.h"
#include "dispatch/SendSession.h"
#include "gateway/StorePort.h"

namespace dispatch {

class ScheduledSend {
public:
    ScheduledSend(gateway::StorePort& store, SchedulePort& window, ScheduleTable& tmp, MessageTable& dados,
                  const ChosenFile& chosen, CredentialsSource credentials);

    // The whole send: the checks, the confirmation, the session, the rows in order, the
    // report and the last box. A file that cannot be read escapes (after the report), and a
    // row not stored whole ends it in the error box's text, thrown; the connection is then
    // left open and the start control off.
    void run();
    // What became of the last click's send.
    const SendOutcome& outcome() const { return outcome_; }
    // The opt-out list and what to do with a row outside the sending hours.
    void setRules(SendRules rules) { rules_ = std::move(rules); }

    struct CheckResult {
        bool readable = true;                 // every row's date and time read
        std::vector<std::size_t> unreadable;  // the rows that did not, counting from 1
        std::int64_t total = 0;               // the quantities added up
        // The rows as checked; the send walks these, whatever happens to the grid meanwhile.
        std::vector<ScheduleRow> rows;
    };
    // One walk over `tmp`: every row looked at, also after an unreadable one.
    CheckResult checkSchedule();

private:
    // Fills `dados` from the chosen file, every message, listed or not, so each keeps its
    // place in its row; returns how many it holds and marks in `listed` the listed ones.
    std::int64_t loadMessages(const std::filesystem::path& copy, std::string& layoutLabel, const OptOutList& list,
                              std::vector<bool>& listed, DeliveryReport& report);
    void distribute(const gateway::ApiUserIdentity& user, const std::string& layoutLabel,
                    const std::vector<ScheduleRow>& rows, const std::vector<bool>& listed, DeliveryReport& report,
                    DeliverySender& sender);
    // Reads the file and sends it; false when it is not the file that was counted.
    bool sendChosenFile(RunningSend& send, const std::vector<ScheduleRow>& rows, std::int64_t expected,
                        const OptOutList& list);

    gateway::StorePort& store_;
    SchedulePort& window_;
    ScheduleTable& tmp_;
    MessageTable& dados_;
    const ChosenFile& chosen_;
    CredentialsSource credentials_;
    SendRules rules_;
    SendOutcome outcome_;
};

}  // namespace dispatch
