#include "tavrel/store/credentials.h"

#include <crypt.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

#include "tavrel/store/error.h"
#include "tavrel/store/host.h"
#include "win/host_files.h"

namespace tavrel {

namespace {

// The password hashing library, loaded the first time a password is hashed
// or checked: most processes that open a database (a trigger run per element
// of a checkin, logged on with a ticket) never do either.
struct PasswordHashing {
    decltype(&crypt_r) hash = nullptr;
    decltype(&crypt_gensalt_rn) make_salt = nullptr;
    std::string failure;
};

const PasswordHashing& password_hashing() {
    static const PasswordHashing loaded = [] {
        PasswordHashing h;
        void* library = dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library) {
            h.hash = reinterpret_cast<decltype(&crypt_r)>(dlsym(library, "crypt_r"));
            h.make_salt = reinterpret_cast<decltype(&crypt_gensalt_rn)>(dlsym(library, "crypt_gensalt_rn"));
        }
        if (!h.hash || !h.make_salt) {
            const char* why = dlerror();
            h.failure = std::string("cannot load the password hashing library: ") + (why ? why : "libcrypt.so.1");
        }
        return h;
    }();
    if (!loaded.failure.empty()) throw StoreError(loaded.failure);
    return loaded;
}

}  // namespace

std::string hash_password(const std::string& password) {
    const PasswordHashing& hashing = password_hashing();
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!hashing.make_salt("$y$", 0, nullptr, 0, salt, sizeof salt))
        throw StoreError(std::string("cannot make a password salt: ") + std::strerror(errno));
    auto data = std::make_unique<crypt_data>();
    const char* hashed = hashing.hash(password.c_str(), salt, data.get());
    if (!hashed || hashed[0] == '*') throw StoreError("cannot hash the password");
    return hashed;
}

bool verify_password(const std::string& password, const std::string& stored_hash) {
    if (stored_hash.empty() || stored_hash[0] != '$') return false;
    const PasswordHashing& hashing = password_hashing();
    auto data = std::make_unique<crypt_data>();
    const char* hashed = hashing.hash(password.c_str(), stored_hash.c_str(), data.get());
    if (!hashed || hashed[0] == '*') return false;
    // Constant-time comparison of the two hash texts.
    std::size_t n = std::strlen(hashed);
    if (n != stored_hash.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(hashed[i] ^ stored_hash[i]);
    return diff == 0;
}

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StoreError(std::string("no random bytes: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xf]);
    }
    return out;
}

std::filesystem::path ticket_file_path() {
    return tracker_folder() / "tickets" / (std::to_string(getuid()) + ".ticket");
}

void write_ticket_file(const TicketFile& ticket) {
    std::filesystem::path path = ticket_file_path();
    std::filesystem::path folder = path.parent_path();
    // Every user of the host keeps their ticket here; a host is shared through
    // a group, never with others (win/host_files.h).
    std::error_code ec;
    win::make_shared_host_folder(folder, ec);
    if (ec) throw StoreError("cannot create " + folder.string() + ": " + ec.message());
    std::string tmp = path.string() + "." + random_hex(6);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot write the login ticket " + tmp + ": " + std::strerror(errno));
    std::string text = "database=" + ticket.database + "\nlogin=" + ticket.login + "\ntoken=" + ticket.token + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = (fsync(fd) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        throw StoreError("cannot write the login ticket " + path.string() + ": " + std::strerror(err));
    }
}

TicketFile read_ticket_file() {
    std::filesystem::path path = ticket_file_path();
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw StoreError("no Tavrel login ticket for this user (run 'tv login' first)");
        throw StoreError("cannot read the Tavrel login ticket " + path.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    bool ok = fstat(fd, &st) == 0;
    if (ok) {
        // Checked on the open descriptor, so the answers hold for the very file that is read.
        if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) {
            close(fd);
            throw StoreError("the Tavrel login ticket " + path.string() + " does not belong to this user");
        }
        if (st.st_mode & (S_IRWXG | S_IRWXO)) {
            close(fd);
            throw StoreError("the Tavrel login ticket " + path.string() +
                             " is open to other users; run 'tv login' again");
        }
        char buf[1024];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 8192) text.append(buf, static_cast<std::size_t>(n));
        // Zero means the end was reached. A longer file stops the loop with n above 0 and is
        // refused: 8192 bytes pass, 8193 do not.
        ok = n == 0;
    }
    close(fd);
    if (!ok) throw StoreError("cannot read the Tavrel login ticket " + path.string());
    TicketFile ticket;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "database") ticket.database = value;
        else if (key == "login") ticket.login = value;
        else if (key == "token") ticket.token = value;
    }
    if (ticket.database.empty() || ticket.login.empty() || ticket.token.empty())
        throw StoreError("the Tavrel login ticket " + path.string() + " is malformed; run 'tv login' again");
    return ticket;
}

void remove_ticket_file() {
    std::filesystem::path path = ticket_file_path();
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw StoreError("cannot remove the Tavrel login ticket " + path.string() + ": " + std::strerror(errno));
}

}  // namespace tavrel
