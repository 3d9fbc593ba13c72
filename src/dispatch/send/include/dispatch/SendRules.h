#pragma once
// What a send checks before it connects and as it reads: the sending hours of the
// settings file, and the opt-out list no recipient on it may pass.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "batch/LineNumber.h"
#include "dispatch/OptOutList.h"
#include "dispatch/SendPort.h"
#include "dispatch/SendingHours.h"
#include "gateway/LogSink.h"
#include "gateway/StorePort.h"

namespace dispatch {

struct ScheduleRow;

// What happens to a send started outside the sending hours.
enum class OutsideHours {
    Ask,     // the window asks (the instant send); a schedule row outside is refused
    Refuse,  // nothing is sent (the command line without --fora-do-horario)
    Allow,   // sent anyway (the command line's --fora-do-horario)
};

struct SendRules {
    std::filesystem::path optOutList = defaultOptOutPath();
    LocalClock clock = localNow;
    OutsideHours outsideHours = OutsideHours::Ask;
};

inline constexpr char kOptOutUnusable[] =
    "A lista de bloqueio n\xE3o pode ser lida: nada foi enviado, confira o registro de atividades !";
inline constexpr char kOnlyListed[] =
    "Nenhum registro enviado: todos os destinat\xE1rios est\xE3o na lista de bloqueio";

// The hours of the store's settings file; nullopt when it sets none (or there is no file,
// which the connection itself reports). False, after a log line and a box, when a value does not read.
bool readSendingHours(const gateway::StorePort& store, SendPort& window, std::optional<SendingHours>& hours);

// The instant send: true when it may go on, inside the hours or, outside them, after a Sim.
bool instantSendInHours(const gateway::StorePort& store, SendPort& window, const SendRules& rules);

// The scheduled send: true when every row with a quantity lies inside the hours; otherwise
// the box names the first one outside (counting from 1) and nothing is sent.
bool scheduleInHours(const gateway::StorePort& store, SendPort& window, const SendRules& rules,
                     const std::vector<ScheduleRow>& rows);

// At a send's start: "Lista de bloqueio : N telefone(s) (<path>)" and each line it skips, or
// nothing when there is no list. A list that is there but may not be used stops the send:
// its log line and a box, and nullopt.
std::optional<OptOutList> openOptOutList(SendPort& window, const SendRules& rules);

// True for a listed recipient, after its log line "Bloqueado pela lista : <telefone> (linha N)",
// N the recipient's non-blank line in the batch file, as the log and the report number it.
bool keptBackByList(const OptOutList& list, std::string_view telefone, batch::LineNumber linha, gateway::LogSink& log);

}  // namespace dispatch
