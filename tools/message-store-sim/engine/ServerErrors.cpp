/*
 * Builds the server's messages as plain values; nothing here throws or sends them. Each function
 * fixes a number, a severity and a wording, fills in the names it is given and hands the lot to
 * make. The caller decides what becomes of the message, for instance by wrapping it in a SqlError
 * with a scope, as the select and RAISERROR code does. Clients tell errors apart by number, so
 * numbers have to stay fixed even where a wording changes.
 */
#include "ServerErrors.h"

#include "sim/Rpc.h"

namespace sim::errors {

// procedure comes before state, so a message with its own state but no procedure passes {} in
// between. An empty procedure is what makes ERROR_PROCEDURE() return NULL.
ServerMessage make(std::int32_t number, std::uint8_t severity, std::string text, int line, std::string procedure,
                   std::uint8_t state) {
    ServerMessage m;
    m.number = number;
    m.severity = severity;
    m.state = state;
    m.text = std::move(text);
    m.procedure = std::move(procedure);
    m.line = line;
    return m;
}

// The fragment is put between the quotes as it comes, without doubling quotes inside it.
ServerMessage incorrectSyntax(const std::string& near, int line) {
    return make(102, 15, "Incorrect syntax near '" + near + "'.", line);
}

// Reserved words have their own number, 156 instead of 102, so the parser has to know which kind
// of token stopped it.
ServerMessage incorrectSyntaxKeyword(const std::string& keyword, int line) {
    return make(156, 15, "Incorrect syntax near the keyword '" + keyword + "'.", line);
}

ServerMessage unclosedQuote(const std::string& text, int line) {
    return make(105, 15, "Unclosed quotation mark after the character string '" + text + "'.", line);
}

ServerMessage missingEndComment(int line) {
    return make(113, 15, "Missing end comment mark '*/'.", line);
}

// The name is printed as passed, so it has to bring its own '@'.
ServerMessage mustDeclareVariable(const std::string& name, int line) {
    return make(137, 15, "Must declare the scalar variable \"" + name + "\".", line, {}, 2);
}

ServerMessage unknownSetOption(const std::string& name, int line) {
    return make(195, 15, "'" + name + "' is not a recognized SET option.", line, {}, 7);
}

ServerMessage invalidObject(const std::string& name, int line) {
    return make(208, 16, "Invalid object name '" + name + "'.", line);
}

// Takes only the last part of a reference; columnIndex uses it when the qualifier fits but the
// column does not exist.
ServerMessage invalidColumn(const std::string& name, int line) {
    return make(207, 16, "Invalid column name '" + name + "'.", line);
}

// Takes the reference as written, qualifiers included, because here it is the qualifier that
// matches no table.
ServerMessage unboundIdentifier(const std::string& name, int line) {
    return make(4104, 16, "The multi-part identifier \"" + name + "\" could not be bound.", line);
}

ServerMessage procedureNotFound(const std::string& name, int line) {
    return make(2812, 16, "Could not find stored procedure '" + name + "'.", line, {}, 62);
}

ServerMessage databaseNotFound(const std::string& name, int line) {
    return make(911, 16, "Database '" + name + "' does not exist. Make sure that the name is entered correctly.", line);
}

ServerMessage commitWithoutBegin(int line) {
    return make(3902, 16, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", line);
}

ServerMessage rollbackWithoutBegin(int line) {
    return make(3903, 16, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", line);
}

ServerMessage saveWithoutTransaction(int line) {
    return make(628, 16, "Cannot issue SAVE TRANSACTION when there is no active transaction.", line);
}

// The name stands without quotes in this message, unlike in most of the others.
ServerMessage noSuchSavePoint(const std::string& name, int line) {
    return make(6401, 16, "Cannot roll back " + name + ". No transaction or savepoint of that name was found.", line);
}

ServerMessage lockTimeout(int line) {
    return make(1222, 16, "Lock request time out period exceeded.", line, {}, 51);
}

// Takes no line and reports 0. The procedure is named instead, to show where the value was headed.
ServerMessage conversion(const std::string& fromType, const std::string& toType, const std::string& procedure) {
    return make(8114, 16, "Error converting data type " + fromType + " to " + toType + ".", 0, procedure, 1);
}

// The wording says varchar whatever type the text came from. matches passes either the literal or
// the cell, whichever failed to convert, so value 'abc' is quoted as it was found.
ServerMessage conversionFailedToInt(const std::string& value, int line) {
    return make(245, 16, "Conversion failed when converting the varchar value '" + value + "' to data type int.", line);
}

// For text that cannot be read as a date; dateOutOfRange is for a value that was read but does not
// fit datetime. Both take the procedure before the line, the other way round from make.
ServerMessage dateConversion(const std::string& procedure, int line) {
    return make(241, 16, "Conversion failed when converting date and/or time from character string.", line, procedure);
}

ServerMessage dateOutOfRange(const std::string& fromType, const std::string& procedure, int line) {
    return make(
        242, 16,
        "The conversion of a " + fromType + " data type to a datetime data type resulted in an out-of-range value.",
        line, procedure, 3);
}

ServerMessage tooManyArguments(const std::string& procedure) {
    return make(8144, 16, "Procedure or function " + procedure + " has too many arguments specified.", 0, procedure, 2);
}

// The figure comes from kMaxRpcParameters, so the text follows when that limit changes.
ServerMessage tooManyParameters() {
    return make(8003, 16,
                "The incoming request has too many parameters. The server supports a maximum of " +
                    std::to_string(kMaxRpcParameters) +
                    " parameters. Reduce the number of parameters and resend the request.",
                1);
}

ServerMessage preparedStatementNotFound(const std::string& handle, const std::string& procedure) {
    return make(8179, 16, "Could not find prepared statement with handle " + handle + ".", 0, procedure, 2);
}

// Once one argument is given by name, the rest must be too; parameterNumber is the first that
// breaks this.
ServerMessage mustPassByName(std::size_t parameterNumber, int line, std::string procedure) {
    return make(119, 15,
                "Must pass parameter number " + std::to_string(parameterNumber) +
                    " and subsequent parameters as '@name = value'. After the form '@name = value' has been used, "
                    "all subsequent parameters must be passed in the form '@name = value'.",
                line, std::move(procedure));
}

// The procedure is passed twice: once inside the text and once as the field that ERROR_PROCEDURE()
// reads.
ServerMessage missingArgument(const std::string& procedure, const std::string& parameter) {
    return make(
        201, 16,
        "Procedure or function '" + procedure + "' expects parameter '" + parameter + "', which was not supplied.", 0,
        procedure, 4);
}

// The wording ends in "INSERT fails", so it suits inserts only.
ServerMessage nullNotAllowed(const std::string& column, const std::string& table, const std::string& procedure) {
    return make(515, 16,
                "Cannot insert the value NULL into column '" + column + "', table '" + table +
                    "'; column does not allow nulls. INSERT fails.",
                1, procedure, 2);
}

// For a statement that tries to write or commit while the transaction is doomed, the state
// XACT_STATE() shows as -1. uncommittableAtBatchEnd is for a batch that ends in that state.
ServerMessage uncommittableTransaction(int line) {
    return make(3930, 16,
                "The current transaction cannot be committed and cannot support operations that write to the "
                "log file. Roll back the transaction.",
                line);
}

ServerMessage uncommittableAtBatchEnd() {
    return make(3998, 16,
                "Uncommittable transaction is detected at the end of the batch. The transaction is rolled back.", 1);
}

// number is 64 bits wide so that a value above the int range, such as 3000000000, can still be
// printed in full. 50000 itself is within the range.
ServerMessage throwNumberOutOfRange(std::int64_t number, int line) {
    return make(35100, 16,
                "Error number " + std::to_string(number) +
                    " in the THROW statement is outside the valid range. Specify an error number in the valid "
                    "range of 50000 to 2147483647.",
                line, {}, 10);
}

ServerMessage severityNeedsLog(int line) {
    return make(2754, 16,
                "Error severity levels greater than 18 can only be specified by members of the sysadmin role, "
                "using the WITH LOG option.",
                line);
}

// The severity and state passed in appear only in the text; the message itself has severity 16.
// With 50001, 16 and 1 it starts "Error 50001, severity 16, state 1 was raised".
ServerMessage messageNumberNotFound(std::int64_t number, int severity, int state, int line) {
    return make(18054, 16,
                "Error " + std::to_string(number) + ", severity " + std::to_string(severity) + ", state " +
                    std::to_string(state) +
                    " was raised, but no message with that error number was found in sys.messages. If error is "
                    "larger than 50000, make sure the user-defined message is added using sp_addmessage.",
                line);
}

ServerMessage loginFailed(const std::string& login) {
    return make(18456, 14, "Login failed for user '" + login + "'.", 1);
}

// Names the database, while loginFailed names the user, so a client can tell a wrong database from
// a refused login.
ServerMessage cannotOpenDatabase(const std::string& database) {
    return make(4060, 11, "Cannot open database \"" + database + "\" requested by the login. The login failed.", 1);
}

// Raised by appendUnionAll before it merges anything.
ServerMessage unionColumnCount(int line) {
    return make(205, 16,
                "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of "
                "expressions in their target lists.",
                line);
}

// Severity 0 marks this as information, not an error, so clients carry on after it.
// databaseChanged works the same way.
ServerMessage languageChanged(const std::string& language) {
    return make(5703, 0, "Changed language setting to " + language + ".", 1, {}, 1);
}

// The failing counterpart of languageChanged: severity 16 makes it an error.
ServerMessage unknownLanguage(const std::string& language, int line) {
    return make(2732, 16, "Error: '" + language + "' is not an official language name.", line, {}, 1);
}

ServerMessage databaseChanged(const std::string& database) {
    return make(5701, 0, "Changed database context to '" + database + "'.", 1, {}, 2);
}

}  // namespace sim::errors
