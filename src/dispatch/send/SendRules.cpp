#include "dispatch/SendRules.h"

#include <string>
#include <string_view>

#include "common/SecretText.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduleText.h"
#include "dispatch/ShownPath.h"
#include "gateway/ConnectionSettings.h"

namespace dispatch {
namespace {

constexpr char kUnreadableHours[] =
    "O hor\xE1rio de envio do arquivo de configura\xE7\xE3o n\xE3o pode ser lido, confira !";

common::Cp1252Text outsideQuestion(const SendingHours& hours) {
    return "Fora do hor\xE1rio de envio (" + hours.text() + "). Enviar mesmo assim ?";
}

// The log's "ERRO: ..." line as the box's second line: which file, and the way out.
common::Cp1252Text boxSentence(std::string problem) {
    constexpr std::string_view kErrorPrefix = "ERRO: ";
    if (problem.starts_with(kErrorPrefix)) problem.erase(0, kErrorPrefix.size());
    if (!problem.empty() && problem[0] >= 'a' && problem[0] <= 'z')
        problem[0] = static_cast<char>(problem[0] - 'a' + 'A');
    return common::Cp1252Text(std::move(problem));
}

void logSentAnyway(SendPort& window, const SendingHours& hours) {
    window.logLine("Fora do horario de envio (" + hours.text() + ") : enviado mesmo assim");
}

}  // namespace

bool readSendingHours(const gateway::StorePort& store, SendPort& window, std::optional<SendingHours>& hours) {
    hours.reset();
    const auto file = store.settingsFile();
    if (!file) return true;
    gateway::SettingsLoad load = gateway::loadSettingsFile(*file);
    if (!load.settings) return true;  // connecting says what is wrong with it
    common::wipeSecret(load.settings->password);
    const SendingHoursLoad parsed = parseSendingHours(load.settings->sendingHours, load.settings->sendingDays);
    if (!parsed.problem.empty()) {
        window.logFailure("ERRO: " + common::Cp1252Text(parsed.problem) + " no arquivo de configuracao " +
                          pathText(*file));
        window.showMessage(kUnreadableHours);
        return false;
    }
    hours = parsed.hours;
    return true;
}

bool instantSendInHours(const gateway::StorePort& store, SendPort& window, const SendRules& rules) {
    std::optional<SendingHours> hours;
    if (!readSendingHours(store, window, hours)) return false;
    if (!hours || hours->allows(rules.clock())) return true;
    switch (rules.outsideHours) {
        case OutsideHours::Allow: break;
        case OutsideHours::Refuse:
            window.logLine("Fora do horario de envio (" + hours->text() + ") : nada foi enviado");
            window.showMessage("Fora do hor\xE1rio de envio (" + hours->text() + "): nada foi enviado");
            return false;
        case OutsideHours::Ask:
            if (!window.askSimNao(outsideQuestion(*hours))) return false;
            break;
    }
    logSentAnyway(window, *hours);
    return true;
}

bool scheduleInHours(const gateway::StorePort& store, SendPort& window, const SendRules& rules,
                     const std::vector<ScheduleRow>& rows) {
    std::optional<SendingHours> hours;
    if (!readSendingHours(store, window, hours)) return false;
    if (!hours) return true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].qtdValue() <= 0) continue;  // sends nothing
        const auto moment = readScheduleDateTime(scheduleEntryText(rows[i]));
        if (!moment) continue;  // the date check refuses it first
        const std::chrono::weekday day{std::chrono::sys_days(moment->date)};
        // A row without a time goes out at the start of its day.
        if (hours->allows(static_cast<int>(day.c_encoding()), moment->hour.value_or(0), moment->minute.value_or(0)))
            continue;
        if (rules.outsideHours == OutsideHours::Allow) {
            logSentAnyway(window, *hours);
            return true;
        }
        window.showMessage("A linha " + common::Cp1252Text::number(static_cast<long long>(i + 1)) +
                           " da programa\xE7\xE3o est\xE1 fora do hor\xE1rio de envio (" + hours->text() +
                           "), confira !");
        return false;
    }
    return true;
}

std::optional<OptOutList> openOptOutList(SendPort& window, const SendRules& rules) {
    const OptOutLoad load = loadOptOutList(rules.optOutList);
    const common::Cp1252Text shown = pathText(rules.optOutList);
    switch (load.state) {
        case OptOutLoad::State::Absent: return OptOutList{};
        case OptOutLoad::State::Refused:
            // The box names the problem already: logged only, so it is told once on a terminal.
            window.logLine(load.problem);
            window.showError(kOptOutUnusable + ("\r\n" + boxSentence(load.problem.bytes())));
            return std::nullopt;
        case OptOutLoad::State::Loaded: break;
    }
    window.logLine("Lista de bloqueio : " + common::Cp1252Text::number(static_cast<long long>(load.list.size())) +
                   " telefone(s) (" + shown + ")");
    for (const int line : load.unreadable)
        window.logLine("Lista de bloqueio : linha " + common::Cp1252Text::number(line) +
                       " ignorada (nao e um telefone)");
    return load.list;
}

bool keptBackByList(const OptOutList& list, std::string_view telefone, batch::LineNumber linha, gateway::LogSink& log) {
    if (!list.lineOf(telefone)) return false;
    log.logLine("Bloqueado pela lista : " + common::Cp1252Text(common::Cp1252View(telefone)) + " (linha " +
                common::Cp1252Text::number(linha.value()) + ")");
    return true;
}

}  // namespace dispatch
