#pragma once
// The session's SET options and how a SET statement changes them.
#include <cstdint>
#include <string>

#include "Ast.h"
#include "Languages.h"

namespace sim {

struct SessionOptions {
    std::int64_t lockTimeoutMs = -1;  // -1: wait for ever
    bool xactAbort = false;
    bool noCount = false;
    bool implicitTransactions = false;
    bool quotedIdentifier = true;
    std::int64_t textSize = 2147483647;
    std::string dateFormat = "mdy";
    std::int64_t dateFirst = 7;
    std::string language = "us_english";
};

// Applies one SET; an unacceptable value throws a statement-level SqlError.
void applySet(SessionOptions& options, const SetStatement& set, int line);

// What a language sets: its name, date format and first day of the week.
void speak(SessionOptions& options, const Language& language);

}  // namespace sim
