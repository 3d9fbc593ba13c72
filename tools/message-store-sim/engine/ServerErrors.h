/*
 * Builds the messages the engine reports, one function per condition, each returning a
 * ServerMessage by value instead of sending or throwing it. The session code wraps an error in a
 * SqlError, whose scope decides how much of the batch survives, and hands information straight to
 * the reply sink. A message therefore carries no hint of whether it stops the batch or rolls back
 * a transaction: that choice stays with the caller.
 */
#pragma once
// SQL Server's own error numbers, severities and texts.
#include <string>

#include "sim/Reply.h"

namespace sim::errors {

// The general form, which the session uses for store failures, RAISERROR texts and THROW. The
// state comes last, so a caller that sets one must pass the procedure too, as THROW does with an
// empty one.
ServerMessage make(std::int32_t number, std::uint8_t severity, std::string text, int line = 1,
                   std::string procedure = {}, std::uint8_t state = 1);

ServerMessage incorrectSyntax(const std::string& near, int line);            // 102
ServerMessage incorrectSyntaxKeyword(const std::string& keyword, int line);  // 156
ServerMessage unclosedQuote(const std::string& text, int line);              // 105
ServerMessage missingEndComment(int line);                                   // 113
ServerMessage mustDeclareVariable(const std::string& name, int line);        // 137
ServerMessage unknownSetOption(const std::string& name, int line);           // 195
ServerMessage invalidObject(const std::string& name, int line);              // 208
ServerMessage invalidColumn(const std::string& name, int line);              // 207
ServerMessage unboundIdentifier(const std::string& name, int line);          // 4104
ServerMessage procedureNotFound(const std::string& name, int line);          // 2812
ServerMessage databaseNotFound(const std::string& name, int line);           // 911
ServerMessage commitWithoutBegin(int line);                                  // 3902
ServerMessage rollbackWithoutBegin(int line);                                // 3903
ServerMessage saveWithoutTransaction(int line);                              // 628
ServerMessage noSuchSavePoint(const std::string& name, int line);            // 6401
// Takes no procedure, so callNewDoc writes the procedure's name into the returned message before
// throwing it.
ServerMessage lockTimeout(int line);                                         // 1222
ServerMessage conversion(const std::string& fromType, const std::string& toType,
                         const std::string& procedure);                                             // 8114
ServerMessage conversionFailedToInt(const std::string& value, int line);                            // 245
ServerMessage dateConversion(const std::string& procedure, int line);                               // 241
ServerMessage dateOutOfRange(const std::string& fromType, const std::string& procedure, int line);  // 242
ServerMessage tooManyArguments(const std::string& procedure);                                       // 8144
ServerMessage tooManyParameters();                                                                  // 8003
ServerMessage preparedStatementNotFound(const std::string& handle, const std::string& procedure);   // 8179
ServerMessage mustPassByName(std::size_t parameterNumber, int line, std::string procedure = {});    // 119
ServerMessage missingArgument(const std::string& procedure, const std::string& parameter);          // 201
ServerMessage nullNotAllowed(const std::string& column, const std::string& table,
                             const std::string& procedure);                                   // 515
ServerMessage uncommittableTransaction(int line);                                             // 3930
// Takes no line because it is raised after the batch's statements have run and belongs to none of
// them.
ServerMessage uncommittableAtBatchEnd();                                                      // 3998
// The number is 64 bits wide, unlike the 32 of make, so a rejected value can be passed on without
// narrowing.
ServerMessage throwNumberOutOfRange(std::int64_t number, int line);                           // 35100
ServerMessage severityNeedsLog(int line);                                                     // 2754
ServerMessage messageNumberNotFound(std::int64_t number, int severity, int state, int line);  // 18054
ServerMessage loginFailed(const std::string& login);                                          // 18456
ServerMessage cannotOpenDatabase(const std::string& database);                                // 4060
// USE sends this to the sink itself, after the environment change, so it never reaches a CATCH
// block.
ServerMessage databaseChanged(const std::string& database);                                   // 5701 (info)
// Raised while the batch is compiled, so no statement of that batch runs.
ServerMessage unionColumnCount(int line);                                                     // 205
ServerMessage languageChanged(const std::string& language);                                   // 5703 (info)
ServerMessage unknownLanguage(const std::string& language, int line);                         // 2732

}  // namespace sim::errors
