/*
 * Runs each cache operation as a task that calls a BlobStore, which owns the SQLite connection and
 * its prepared statements. The store's mutex is held for a whole operation, so tasks on one store
 * run one after another. Open finds a live store through a registry of weak pointers and makes one
 * only when none is left. A task holds the store itself, so the connection outlasts a handle
 * dropped before its work is done.
 */
#include "plat/blobcache/BlobCache.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/AppDataPaths.h"

namespace plat::blobcache {
namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Reads the message and code from the connection's last error, so it has to run before another
// SQLite call on that connection replaces them.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw IOException("Blob cache: " + std::string(what) + ": " + sqlite3_errmsg(db) + " (" +
                      std::to_string(sqlite3_extended_errcode(db)) + ")");
}

// Only a whole name of "." or ".." is refused: "a..b" passes, "a/b" does not. A zero character
// would cut the path short where it becomes a C string.
void CheckName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw ArgumentException("The application name must name one folder.", "applicationName",
                                nullptr);
    }
}

// Resets a statement after its use, whatever the exit.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) noexcept : statement_(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    // The reset ends a read that stopped at a row, and clearing the bindings lets go of the copied
    // key and blob. On a failure, Fail has already built its text by the time this runs.
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3_stmt* statement_;
};

}  // namespace

class BlobStore {
public:
    explicit BlobStore(const std::string& location) {
        sqlite3* raw = nullptr;
        // NOMUTEX turns off SQLite's own locking of the connection, so every use after
        // construction has to go through `mutex_`.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int opened = sqlite3_open_v2(location.c_str(), &raw, flags, nullptr);
        // SQLite usually hands back a connection even when opening fails. Taking ownership before
        // the check lets Fail read its message and still gets it closed.
        db_.reset(raw);
        if (opened != SQLITE_OK) {
            Fail(db_.get(), "cannot open " + location);
        }
        // The table must exist before the statements are prepared, because SQLite checks them
        // against the schema.
        Execute("CREATE TABLE IF NOT EXISTS blobs (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)");
        insert_ = Prepare("INSERT OR REPLACE INTO blobs (key, value) VALUES (?1, ?2)");
        get_ = Prepare("SELECT value FROM blobs WHERE key = ?1");
        keys_ = Prepare("SELECT key FROM blobs");
        invalidate_ = Prepare("DELETE FROM blobs WHERE key = ?1");
    }

    // Runs `work` on the connection, under the mutex, after the test control's check.
    template <typename F>
    auto Use(F&& work) -> decltype(work()) {
        // The mutex is not recursive, so `work` must not call Use, FailNext or Operations.
        const std::lock_guard lock(mutex_);
        ++operations_;
        // The exchange clears the failure as it is read, so it hits one operation. After FailNext,
        // a first Get throws, a second one runs, and the count has grown by 2.
        if (const auto injected = std::exchange(failNext_, std::nullopt)) {
            throw PlatformException(*injected, "Injected blob cache failure");
        }
        return work();
    }

    void Insert(const std::string& key, const Bytes& bytes) {
        Use([&] {
            // Lives inside the callback, so the statement is reset before Use releases the mutex.
            const StatementUse use(insert_.get());
            BindKey(insert_.get(), key);
            // An empty vector's data() may be null, which SQLite would store as NULL.
            static constexpr std::uint8_t kNone = 0;
            sqlite3_bind_blob64(insert_.get(), 2, bytes.empty() ? &kNone : bytes.data(),
                                bytes.size(), SQLITE_TRANSIENT);
            Step(insert_.get(), SQLITE_DONE, "insert");
        });
    }

    std::optional<Bytes> Get(const std::string& key) {
        return Use([&]() -> std::optional<Bytes> {
            const StatementUse use(get_.get());
            BindKey(get_.get(), key);
            // The key is the primary key, so there is at most one row and a single step decides
            // between found and absent.
            if (Step(get_.get(), SQLITE_ROW, "get") != SQLITE_ROW) {
                return std::nullopt;
            }
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(get_.get(), 0));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(get_.get(), 0));
            // SQLite returns a null pointer for a blob of length zero, so an empty blob comes back
            // as empty bytes and not as nullopt. The copy is needed because the pointer is valid
            // only until the reset.
            return data == nullptr ? Bytes{} : Bytes(data, data + size);
        });
    }

    std::vector<std::string> Keys() {
        return Use([&] {
            const StatementUse use(keys_.get());
            std::vector<std::string> keys;
            // Ends at SQLITE_DONE. An error throws from Step, so a partial list is never returned.
            while (Step(keys_.get(), SQLITE_ROW, "list keys") == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(keys_.get(), 0);
                // The stored length is used in place of a search for the terminator, so a key with
                // a zero character inside comes back whole.
                keys.emplace_back(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(keys_.get(), 0)));
            }
            return keys;
        });
    }

    void Invalidate(const std::string& key) {
        Use([&] {
            const StatementUse use(invalidate_.get());
            BindKey(invalidate_.get(), key);
            // A DELETE that matches no row also finishes with SQLITE_DONE, so an absent key is no
            // error.
            Step(invalidate_.get(), SQLITE_DONE, "invalidate");
        });
    }

    void Flush() {
        Use([&] {
            if (const int flushed = sqlite3_db_cacheflush(db_.get()); flushed != SQLITE_OK) {
                Fail(db_.get(), "flush");
            }
        });
    }

    void FailNext(std::int32_t hresult) {
        const std::lock_guard lock(mutex_);
        // There is one slot and no queue: a second call before the next operation replaces the
        // first code.
        failNext_ = hresult;
    }
    [[nodiscard]] std::size_t Operations() const {
        const std::lock_guard lock(mutex_);
        return operations_;
    }

private:
    void Execute(const char* sql) {
        if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(db_.get(), "set-up");
        }
    }
    [[nodiscard]] Statement Prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
            SQLITE_OK) {
            Fail(db_.get(), "prepare");
        }
        return Statement(raw);
    }
    void BindKey(sqlite3_stmt* statement, const std::string& key) {
        // The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite copy the key instead
        // of keeping a pointer into the caller's string.
        if (sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8) != SQLITE_OK) {
            Fail(db_.get(), "bind");
        }
    }
    // The step's result when it is `expected` or the end of rows; otherwise a failure.
    int Step(sqlite3_stmt* statement, int expected, std::string_view what) {
        const int result = sqlite3_step(statement);
        // With SQLITE_ROW expected, both a row and the end are accepted; with SQLITE_DONE
        // expected, a row is a failure too.
        if (result != expected && result != SQLITE_DONE) {
            Fail(db_.get(), what);
        }
        return result;
    }

    // Declared before the statements so that it is destroyed after them: they are finalized while
    // the connection is still open.
    Connection db_;
    Statement insert_, get_, keys_, invalidate_;
    mutable std::mutex mutex_;
    std::optional<std::int32_t> failNext_;
    std::size_t operations_ = 0;
};

namespace {

struct Registry {
    std::mutex mutex;
    // The storage is part of the key, so a file store and a memory store of one name stay apart.
    // Weak pointers keep the registry from holding a connection open.
    std::map<std::pair<Storage, std::string>, std::weak_ptr<BlobStore>> stores;
};

Registry& Stores() {
    static Registry registry;
    return registry;
}

}  // namespace

std::shared_ptr<BlobCache> BlobCache::Open(const std::string& applicationName, Storage storage) {
    CheckName(applicationName);
    auto& registry = Stores();
    // Held until the store is built, so two threads opening the same name cannot both create one.
    // Opens of other names wait as well.
    const std::lock_guard lock(registry.mutex);
    // If opening throws, the slot stays behind empty and the next Open of this name tries again.
    auto& slot = registry.stores[{storage, applicationName}];
    auto store = slot.lock();
    if (!store) {
        // SQLite gives each ":memory:" connection its own database, so handles share the contents
        // only through the registered store.
        std::string location = ":memory:";
        if (storage == Storage::File) {
            const auto folder = appmodel::AppDataPaths::LocalCacheFolder() / applicationName;
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            // A folder that already exists sets no error here.
            if (error) {
                throw IOException("Cannot create " + folder.string() + ": " + error.message());
            }
            location = (folder / kFileName).string();
        }
        store = std::make_shared<BlobStore>(location);
        slot = store;
    }
    return std::make_shared<BlobCache>(std::move(store));
}

Task<void> BlobCache::Insert(std::string key, Bytes bytes) const {
    // Captures the store and not `this`, so the handle may be gone before the task runs. The key
    // and bytes are moved in for the same reason.
    auto work = [store = store_, key = std::move(key), bytes = std::move(bytes)] {
        store->Insert(key, bytes);
    };
    return Run(std::move(work));
}

Task<std::optional<Bytes>> BlobCache::Get(std::string key) const {
    auto work = [store = store_, key = std::move(key)] { return store->Get(key); };
    return Run(std::move(work));
}

Task<std::vector<std::string>> BlobCache::GetAllKeys() const {
    auto work = [store = store_] { return store->Keys(); };
    return Run(std::move(work));
}

Task<void> BlobCache::Invalidate(std::string key) const {
    auto work = [store = store_, key = std::move(key)] { store->Invalidate(key); };
    return Run(std::move(work));
}

Task<void> BlobCache::Flush() const {
    auto work = [store = store_] { store->Flush(); };
    return Run(std::move(work));
}

void BlobCache::FailNextOperation(std::int32_t hresult) const { store_->FailNext(hresult); }

std::size_t BlobCache::OperationCount() const { return store_->Operations(); }

}  // namespace plat::blobcache
