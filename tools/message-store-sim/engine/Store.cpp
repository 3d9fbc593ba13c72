/*
 * Keeps API users and message calls in one SQLite file. Opening a store restricts the file's mode,
 * creates or extends its tables and derives the next arrival number from the highest one stored.
 * Each session writes through its own connection: a call outside a transaction goes straight to
 * the store, while one inside is staged in a private database and copied over at commit, keeping
 * the number it got on arrival. Store methods that touch the database take the mutex and open a
 * connection for that one use.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "Conversions.h"
#include "StoreImpl.h"

namespace sim {
namespace {

// Run on the store and on each staging database. IF NOT EXISTS makes it repeatable, but it also
// means an existing table never gains a column from a change made here.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS vexa_usuario ("
    " celular TEXT, senha_api TEXT, mestre TEXT, bloqueado TEXT,"
    " codigo INTEGER, codigo_cliente INTEGER, nome TEXT);"
    "CREATE TABLE IF NOT EXISTS newdoc_calls ("
    " sequence INTEGER PRIMARY KEY, session INTEGER NOT NULL, batch INTEGER NOT NULL,"
    " customer_code INTEGER NOT NULL, user_code INTEGER NOT NULL, send_at TEXT NOT NULL,"
    " arg4 TEXT NOT NULL, arg5 TEXT NOT NULL, message TEXT NOT NULL, phone TEXT NOT NULL,"
    " arg8 TEXT NOT NULL, arg9 INTEGER NOT NULL, arg10 TEXT NOT NULL, arg11 TEXT NOT NULL,"
    " arg12 TEXT NOT NULL, send_date TEXT NOT NULL DEFAULT '');";

// Stores made before the converted send date was kept get its column, empty for their rows.
void addSendDateColumn(sqlite::Connection& db) {
    // Must follow the schema script, which guarantees that the table exists. A new table already
    // has the column, so the ALTER is skipped.
    auto column = db.prepare("SELECT 1 FROM pragma_table_info('newdoc_calls') WHERE name = 'send_date'");
    if (!column.step()) db.exec("ALTER TABLE newdoc_calls ADD COLUMN send_date TEXT NOT NULL DEFAULT ''");
}

// The parameter numbers are the ones bindCall uses, and kSelectCalls lists the same columns in the
// same order for readCall. Parameters count from 1 and result columns from 0, so send_at is ?6
// here and column 5 there; a new column has to be added in all four places.
constexpr const char* kInsertCall =
    "INSERT INTO newdoc_calls (sequence, session, batch, customer_code, user_code, send_at,"
    " arg4, arg5, message, phone, arg8, arg9, arg10, arg11, arg12, send_date)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

constexpr const char* kSelectCalls =
    "SELECT sequence, session, batch, customer_code, user_code, send_at, arg4, arg5, message,"
    " phone, arg8, arg9, arg10, arg11, arg12, send_date FROM newdoc_calls";

void bindCall(sqlite::Statement& insert, const NewDocCall& call) {
    insert.bind(1, call.sequence);
    insert.bind(2, static_cast<std::int64_t>(call.session));
    insert.bind(3, call.batch);
    insert.bind(4, call.customerCode);
    insert.bind(5, call.userCode);
    insert.bind(6, call.sendAt);
    insert.bind(7, call.arg4);
    insert.bind(8, call.arg5);
    insert.bindUnowned(9, call.message);  // a message may be hundreds of megabytes
    insert.bind(10, call.phone);
    insert.bind(11, call.arg8);
    insert.bind(12, call.arg9);
    insert.bind(13, call.arg10);
    insert.bind(14, call.arg11);
    insert.bind(15, call.arg12);
    insert.bind(16, call.sendDate);
}

NewDocCall readCall(const sqlite::Statement& select) {
    NewDocCall call;
    call.sequence = select.integer(0);
    call.session = static_cast<std::int32_t>(select.integer(1));
    call.batch = select.integer(2);
    call.customerCode = select.integer(3);
    call.userCode = select.integer(4);
    call.sendAt = select.text(5);
    call.arg4 = select.text(6);
    call.arg5 = select.text(7);
    call.message = select.text(8);
    call.phone = select.text(9);
    call.arg8 = select.text(10);
    call.arg9 = select.integer(11);
    call.arg10 = select.text(12);
    call.arg11 = select.text(13);
    call.arg12 = select.text(14);
    call.sendDate = select.text(15);
    return call;
}

// A value longer than its column would have been refused by the real table.
void checkLength(const std::optional<std::string>& value, std::size_t column) {
    const auto& def = kApiUserColumns[column];
    // An absent value passes; the limit comes from the column table, for example 30 for celular.
    if (value && utf8Characters(*value) > def.maxLength)
        throw std::invalid_argument(std::string("vexa_usuario.") + def.name + " holds at most " +
                                    std::to_string(def.maxLength) + " characters");
}

// Opens (creating) path and takes read and write from group and others.
void makeOwnerOnly(const std::string& path, bool create) {
    // The mode given here applies only when the file is created; an existing file keeps its own
    // until the fchmod below. Run this before SQLite opens the file in this process, because
    // closing any descriptor of a file drops the process's POSIX locks on it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return;  // missing, or not ours to open: SQLite names the problem, if it is one
    struct stat st {};
    const bool exposed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0;
    // Keeps only the owner's bits: 0644 has 044 set for others, so it becomes 0600. Files that are
    // not regular are left alone.
    const bool tightened = !exposed || ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    if (!tightened)
        throw std::runtime_error("the store '" + path + "' is open to others and cannot be made owner-only");
}

// The store holds the API users' passwords: only its owner may read it, whatever the umask.
// SQLite gives its -wal and -shm files the mode of the database file.
const std::string& ownerOnlyStore(const std::string& path) {
    makeOwnerOnly(path, true);
    // Companion files left by an earlier run keep their old mode, so they are tightened too, but
    // not created when missing.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) makeOwnerOnly(path + suffix, false);
    return path;
}

}  // namespace

TemporaryDatabaseFile::TemporaryDatabaseFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "message-store-XXXXXX").string();
    // Replaces the X's in pattern with a unique name and creates the file, which reserves the
    // name; SQLite takes the empty file as a new database.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create the store's temporary file");
    close(fd);
    path_ = pattern;
}

TemporaryDatabaseFile::~TemporaryDatabaseFile() {
    std::error_code ignored;
    // The error code overload keeps a missing companion file from throwing out of the destructor.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + suffix, ignored);
}

// The path is read from the temporary file, so temporary must stay declared before path in the
// class.
Store::Impl::Impl(const std::string& requestedPath)
    : temporary(requestedPath == ":memory:" || requestedPath.empty()
                    ? std::optional<TemporaryDatabaseFile>(std::in_place)
                    : std::nullopt),
      path(temporary ? temporary->path() : requestedPath) {
    sqlite::Connection main(ownerOnlyStore(path));
    // WAL: readers see the last commit and never wait for a session's open transaction.
    main.exec("PRAGMA journal_mode=WAL;");
    main.exec(kSchema);
    addSendDateColumn(main);
    // MAX over no rows is NULL, hence the COALESCE: an empty store starts at 1, and one whose
    // highest number is 41 goes on at 42.
    auto last = main.prepare("SELECT COALESCE(MAX(sequence), 0) FROM newdoc_calls");
    last.step();
    nextSequence = last.integer(0) + 1;
}

std::unique_ptr<SessionStore> Store::Impl::openSession() {
    // The session keeps a reference to the counter, so this object must outlive its sessions.
    return std::make_unique<SessionStore>(path, nextSequence);
}

SessionStore::SessionStore(const std::string& path, std::atomic<std::int64_t>& sequence)
    : connection_(path), sequence_(sequence) {}

void SessionStore::begin() {
    if (inTransaction_) return;
    if (!staging_) {
        // The tables are created before BEGIN, so the ROLLBACK that ends every transaction empties
        // them but leaves them in place for the next one.
        staging_.emplace("");
        staging_->exec(kSchema);
    }
    staging_->exec("BEGIN");
    inTransaction_ = true;
}

void SessionStore::commit() {
    if (!inTransaction_) return;
    try {
        // Takes the write lock at once, so any wait for another writer, up to the busy timeout,
        // comes before the first row is copied.
        connection_.exec("BEGIN IMMEDIATE");
        try {
            copyStagedCalls();
            connection_.exec("COMMIT");
        } catch (...) {
            connection_.exec("ROLLBACK");
            throw;
        }
    } catch (const sqlite::Error&) {
        // The staged calls are dropped as well, so the session is out of its transaction and a
        // retry has to insert them again.
        rollback();  // a commit that fails leaves nothing half done
        throw;
    }
    inTransaction_ = false;
    staging_->exec("ROLLBACK");  // its calls are in the store now
}

void SessionStore::rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    staging_->exec("ROLLBACK");
}

void SessionStore::savePoint(std::size_t number) {
    // Needs an open transaction, since staging_ is empty before the first one.
    staging_->exec("SAVEPOINT s" + std::to_string(number));
}

void SessionStore::rollbackTo(std::size_t number) {
    // Removes calls staged since that point but keeps the save point, so it can be rolled back to
    // again. Arrival numbers already given out are not returned.
    staging_->exec("ROLLBACK TO s" + std::to_string(number));
}

void SessionStore::insertCall(NewDocCall call) {
    // Sessions share the counter, so numbers are unique but may have gaps after a rollback or a
    // failed insert. They follow arrival, not commit: if one session takes 5 and another takes 6
    // and commits first, readers see 6 before 5 appears.
    call.sequence = sequence_.fetch_add(1);
    // Each database needs its own prepared insert, because a statement belongs to the connection
    // that compiled it.
    auto& insert = inTransaction_ ? stageCall_ : insertCall_;
    if (!insert) insert.emplace(inTransaction_ ? *staging_ : connection_, kInsertCall);
    // Reset after every use, failed or not, so that no commit or rollback finds it still active.
    struct ResetAfterUse {
        sqlite::Statement& statement;
        ~ResetAfterUse() { statement.reset(); }
    } resetAfterUse{*insert};
    bindCall(*insert, call);
    insert->step();
}

void SessionStore::copyStagedCalls() {
    // Rows are read and written one at a time, so only one message is held by this loop at once.
    auto staged = staging_->prepare(std::string(kSelectCalls) + " ORDER BY sequence");
    if (!insertCall_) insertCall_.emplace(connection_, kInsertCall);
    sqlite::Statement& insert = *insertCall_;
    while (staged.step()) {
        struct ResetAfterUse {
            sqlite::Statement& statement;
            ~ResetAfterUse() { statement.reset(); }
        } resetAfterUse{insert};
        const NewDocCall call = readCall(staged);  // bound unowned: it must outlive the step
        bindCall(insert, call);
        insert.step();
    }
}

bool SessionStore::apiUserTableExists() {
    auto exists = connection_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'vexa_usuario'");
    return exists.step();
}

std::optional<std::vector<std::vector<Value>>> SessionStore::apiUsers() {
    if (!apiUserTableExists()) return std::nullopt;
    auto select = connection_.prepare(
        "SELECT celular, senha_api, mestre, bloqueado, codigo, codigo_cliente, nome"
        " FROM vexa_usuario ORDER BY rowid");
    std::vector<std::vector<Value>> rows;
    while (select.step()) {
        std::vector<Value> row;
        for (std::size_t c = 0; c < kApiUserColumns.size(); ++c) {
            const int column = static_cast<int>(c);
            // NULL is tested first, because reading it as an integer gives 0 and as text an empty
            // string.
            if (select.isNull(column)) row.emplace_back(std::monostate{});
            else if (kApiUserColumns[c].type == ColumnType::Int) row.emplace_back(select.integer(column));
            else row.emplace_back(select.text(column));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Store::Store(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}

Store::~Store() = default;

namespace {

void insertApiUser(sqlite::Connection& db, const ApiUser& user) {
    auto insert = db.prepare(
        "INSERT INTO vexa_usuario (celular, senha_api, mestre, bloqueado, codigo, codigo_cliente, nome)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, user.celular);
    insert.bind(2, user.senhaApi);
    insert.bind(3, user.mestre);
    insert.bind(4, user.bloqueado);
    insert.bind(5, user.codigo);
    insert.bind(6, user.codigoCliente);
    insert.bind(7, user.nome);
    insert.step();
}

void checkApiUser(const ApiUser& user) {
    const std::optional<std::string> texts[] = {user.celular, user.senhaApi, user.mestre, user.bloqueado};
    // The first four texts match columns 0 to 3; nome is column 6, after the two integer columns.
    for (std::size_t i = 0; i < 4; ++i) checkLength(texts[i], i);
    checkLength(user.nome, 6);
}

}  // namespace

void Store::addApiUser(const ApiUser& user) {
    // Checked before the lock and the connection, so a refused user leaves the database untouched.
    checkApiUser(user);
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    main.exec(kSchema);  // back after dropApiUserTable
    insertApiUser(main, user);
}

void Store::putApiUser(const ApiUser& user) {
    checkApiUser(user);
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    main.exec(kSchema);
    // The delete and the insert commit together, so no reader finds the user missing in between.
    // The table has no unique key, so the delete may remove several rows with this celular.
    main.exec("BEGIN IMMEDIATE");
    try {
        auto remove = main.prepare("DELETE FROM vexa_usuario WHERE celular = ?1");
        remove.bind(1, user.celular);
        remove.step();
        insertApiUser(main, user);
        main.exec("COMMIT");
    } catch (...) {
        main.exec("ROLLBACK");
        throw;
    }
}

void Store::dropApiUserTable() {
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    // From here sessions get nullopt from apiUsers until adding or putting a user creates the
    // table again.
    main.exec("DROP TABLE IF EXISTS vexa_usuario");
}

namespace {

std::int64_t highest(sqlite::Connection& db, const char* column) {
    // A column name cannot be a bound parameter, so it is joined into the text; pass only fixed
    // names.
    auto select = db.prepare(std::string("SELECT COALESCE(MAX(") + column + "), 0) FROM newdoc_calls");
    return select.step() ? select.integer(0) : 0;
}

}  // namespace

std::int64_t Store::lastSession() const {
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    return highest(main, "session");
}

std::int64_t Store::lastBatch() const {
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    return highest(main, "batch");
}

std::vector<NewDocCall> Store::calls() const {
    std::lock_guard lock(impl_->mutex);
    sqlite::Connection main = impl_->open();
    // Calls in a session's open transaction are not included, as they are still in its staging
    // database.
    auto select = main.prepare(std::string(kSelectCalls) + " ORDER BY sequence");
    std::vector<NewDocCall> out;
    while (select.step()) out.push_back(readCall(select));
    return out;
}

Store::Impl& Store::impl() {
    return *impl_;
}

}  // namespace sim
